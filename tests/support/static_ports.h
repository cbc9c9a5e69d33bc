#pragma once
// A port list that names what the test says, with a COM Name Arbiter that
// answers as told.
#include <string>
#include <vector>

#include "core/serial/port_discovery.h"

namespace gimbal::testing {

class StaticPorts : public PortDiscovery {
  public:
    std::vector<std::string> names{"/dev/ttyUSB0"};
    std::vector<std::string> EnumSerialPorts() override { return names; }
    // What the COM Name Arbiter reset answers, and how often it was asked.
    ArbiterReset arbiter = ArbiterReset::deleted;
    int arbiter_resets = 0;
    ArbiterReset ResetComNameArbiter() override {
        ++arbiter_resets;
        return arbiter;
    }
};

}  // namespace gimbal::testing
