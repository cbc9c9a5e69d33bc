#pragma once
// The window's presenter on the virtual clock: the device bench with the
// toolkit-free dialog core on top, its view recorded.
#include <memory>
#include <string>
#include <vector>

#include "core/dialog/main_window_core.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_view.h"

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

class PresenterBench : public SteppedBench {
  public:
    explicit PresenterBench(MainWindowOptions options = {}) {
        if (!options.clock) options.clock = [] { return kBenchTime; };
        core = std::make_unique<MainWindowCore>(view, timers, ports, MakePort(), options);
        Drive(core->device());
    }

    RecordingView view;
    StaticPorts ports;
    std::unique_ptr<MainWindowCore> core;
};

}  // namespace gimbal::testing
