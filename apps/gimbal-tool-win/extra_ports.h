#pragma once
// The system's port list with further names added from the command line.
#include <memory>
#include <string>
#include <vector>

#include "core/serial/port_discovery.h"

namespace gimbal::win {

class ExtraPorts : public PortDiscovery {
  public:
    ExtraPorts(std::unique_ptr<PortDiscovery> system, std::vector<std::string> extra)
        : system_(std::move(system)), extra_(std::move(extra)) {}

    // The system's names and the extra ones, each name once.
    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names = system_->EnumSerialPorts();
        for (const std::string& name : extra_) {
            bool known = false;
            for (const std::string& have : names) known = known || have == name;
            if (!known) names.push_back(name);
        }
        return names;
    }
    ArbiterReset ResetComNameArbiter() override { return system_->ResetComNameArbiter(); }

  private:
    std::unique_ptr<PortDiscovery> system_;
    std::vector<std::string> extra_;
};

}  // namespace gimbal::win
