#pragma once
// gimbalctl's flash and calibrate logic on the virtual clock, against the
// simulated gimbal, with a cable that can be pulled at a chosen moment.
#include <chrono>
#include <functional>
#include <optional>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/flash.h"
#include "sim/gimbal_device.h"
#include "tests/support/recording_listener.h"
#include "tests/support/presenter_bench.h"

namespace gimbal::testing {

class UnpluggableBench {
  public:
    explicit UnpluggableBench(sim::DeviceConfig config = {}, MainWindowOptions options = {})
        : bench(std::move(options)), device(config) {
        bench.core->InitMainWindow();
        bench.core->AddListener(&listener);
        bench.Attach(device);
    }

    // Runs until `done` or the time-out, pulling the cable at unplug_at on the way.
    bool RunWithUnplug(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const sim::Micros end = bench.timers.now + std::chrono::duration_cast<sim::Micros>(timeout);
        if (unplug_at && *unplug_at < end) {
            if (bench.RunUntil(done, *unplug_at - bench.timers.now)) return true;
            bench.Unplug();
            unplugged_at = bench.timers.now;
            unplug_at.reset();
        }
        const bool met = bench.RunUntil(done, end - bench.timers.now);
        ended_at = bench.timers.now;
        return met;
    }

    PresenterBench bench;
    sim::GimbalDevice device;
    RecordingListener listener;
    std::optional<sim::Micros> unplug_at;  // virtual time of the unplug
    std::optional<sim::Micros> unplugged_at;
    sim::Micros ended_at{0};
};

class VirtualFlashBench : public UnpluggableBench, public gimbalctl::FlashBench {
  public:
    // gimbalctl names the port to flash, as the window's port list does.
    explicit VirtualFlashBench(sim::DeviceConfig config = {}, MainWindowOptions options = {})
        : UnpluggableBench(config, std::move(options)) {
        bench.core->device().SetPortName(bench.view.SelectedPort().value_or(""));
    }
    DeviceSession& device() override { return bench.core->device(); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
};

class VirtualCalibrateBench : public UnpluggableBench, public gimbalctl::CalibrationBench {
  public:
    explicit VirtualCalibrateBench(sim::DeviceConfig config = {}) : UnpluggableBench(config) {
        bench.core->OnBnClickedOpenSerial();
    }
    DeviceSession& device() override { return bench.core->device(); }
    Language language() const override { return bench.core->language(); }
    bool IsEnabled(Page page, int id) const { return bench.view.IsEnabled(page, id); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
    bool Lost() const override { return bench.core->hung_up(); }
};

}  // namespace gimbal::testing
