#pragma once
// gimbalctl's flash and calibrate logic on the virtual clock, against the
// simulated gimbal, with a cable that can be pulled at a chosen moment.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "apps/gimbalctl/device_bench.h"
#include "apps/gimbalctl/outcome_table.h"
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
    SessionBench bench;
    sim::GimbalDevice device;
    std::optional<sim::Micros> unplug_at;  // virtual time of the unplug
    std::optional<sim::Micros> unplugged_at;
    sim::Micros ended_at{0};
};

class VirtualFlashBench : public UnpluggableBench, public gimbalctl::DeviceBench {
  public:
    explicit VirtualFlashBench(sim::DeviceConfig config = {}, DeviceOptions options = {})
        : UnpluggableBench(config, std::move(options)) {}
    DeviceSession& device() override { return bench.session; }
    Language language() const override { return Language::English; }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
};

// A one-port flash of `path` on the virtual clock: the file loaded, the
// upgrade started, and its end made the exit status, with what a terminal
// still has to say on `err` (the core's message boxes have said the rest).
inline int FlashOnVirtualClock(VirtualFlashBench& bench, const std::string& path,
                               std::ostream& err) {
    // The upgrade ends itself within its time-outs; this only ends a hung test.
    constexpr std::chrono::hours kCeiling{4};
    DeviceSession& device = bench.device();
    const FirmwareLoadResult loaded = device.LoadFirmware(path);
    UpgradeResult result = UpgradeResultOf(loaded);
    if (loaded.ok()) {
        device.Upgrade();
        if (!bench.RunUntil([&] { return !bench.listener.results.empty(); }, kCeiling)) {
            err << "the upgrade did not end\n";
            return gimbalctl::kExitFailed;
        }
        result = bench.listener.results.front();
    }
    if (const std::string reason = gimbalctl::ReasonLeftToSay(result); !reason.empty())
        err << "gimbalctl: " << reason << "\n";
    return gimbalctl::RowOf(result.outcome).exit_status;
}

class VirtualCalibrateBench : public UnpluggableBench, public gimbalctl::DeviceBench {
  public:
    explicit VirtualCalibrateBench(sim::DeviceConfig config = {}) : UnpluggableBench(config) {
        bench.session.Open(testing::SessionBench::kPortName);
    }
    DeviceSession& device() override { return bench.session; }
    Language language() const override { return Language::English; }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return RunWithUnplug(done, timeout);
    }
    bool Lost() const override { return bench.session.hung_up(); }
};

}  // namespace gimbal::testing
