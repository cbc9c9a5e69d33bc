#pragma once
// gimbalctl's flash and calibrate logic on the virtual clock, against the
// simulated gimbal, with a cable that can be pulled at a chosen moment.
#include <chrono>
#include <functional>
#include <optional>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/flash.h"
#include "sim/gimbal_device.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal::testing {

class UnpluggableBench {
  public:
    explicit UnpluggableBench(sim::DeviceConfig config = {}, DeviceOptions options = {})
        : bench(std::move(options)), device(config) {
        bench.session.AddListener(&listener);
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

    RecordingListener listener;
    DeviceBench bench;
    sim::GimbalDevice device;
    std::optional<sim::Micros> unplug_at;  // virtual time of the unplug
    std::optional<sim::Micros> unplugged_at;
    sim::Micros ended_at{0};
};

class VirtualFlashBench : public UnpluggableBench, public gimbalctl::FlashBench {
  public:
    explicit VirtualFlashBench(sim::DeviceConfig config = {}, DeviceOptions options = {})
        : UnpluggableBench(config, std::move(options)) {}
    DeviceSession& device() override { return bench.session; }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
};

class VirtualCalibrateBench : public UnpluggableBench, public gimbalctl::CalibrationBench {
  public:
    explicit VirtualCalibrateBench(sim::DeviceConfig config = {}) : UnpluggableBench(config) {
        bench.session.Open(DeviceBench::kPortName);
    }
    DeviceSession& device() override { return bench.session; }
    Language language() const override { return Language::English; }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
    bool Lost() const override { return bench.session.hung_up(); }
};

}  // namespace gimbal::testing
