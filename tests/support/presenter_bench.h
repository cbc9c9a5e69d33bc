#pragma once
// The window's presenter on the virtual clock: the device bench with the
// toolkit-free dialog core on top, its view recorded.
#include <memory>

#include "core/dialog/main_window_core.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_view.h"
#include "tests/support/static_ports.h"

namespace gimbal::testing {

class PresenterBench : public SteppedBench {
  public:
    explicit PresenterBench(MainWindowOptions options = {}) {
        if (!options.clock) options.clock = [] { return kBenchTime; };
        core = std::make_unique<MainWindowCore>(view, timers, ports, MakePort(), options);
        Drive(core->device(), [this](int id) { core->OnTimer(id); });
    }

    RecordingView view;
    StaticPorts ports;
    std::unique_ptr<MainWindowCore> core;
};

}  // namespace gimbal::testing
