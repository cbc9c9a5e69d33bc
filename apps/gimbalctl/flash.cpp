/*
 * Runs one firmware upgrade on a FlashBench's device and turns its end into an exit status. A
 * listener stays registered for the whole call, so the result is caught whether it comes inside
 * Upgrade() or while the bench runs the session. A file that fails to load leaves through Ended,
 * like a finished upgrade; an abort or the safety limit returns without it, so hooks.ended is not
 * called then.
 */
#include "apps/gimbalctl/flash.h"

#include <optional>
#include <ostream>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/outcome_table.h"

namespace gimbalctl {
namespace {

// The procedure ends itself within its time-outs (21 s without progress);
// this only guards against a loop that never hears from it again.
constexpr std::chrono::hours kSafetyLimit{4};

class ResultListener : public gimbal::DeviceListener {
  public:
    explicit ResultListener(const FlashHooks& hooks) : hooks_(hooks) {}
    void OnUpgradeProgress(const gimbal::UpgradeProgress& progress) override {
        if (hooks_.progress) hooks_.progress(progress);
    }
    void OnUpgradeEnded(const gimbal::UpgradeResult& r) override {
        // The first result stands; a later one cannot change the exit status.
        if (!result) result = r;
    }
    std::optional<gimbal::UpgradeResult> result;

  private:
    // Held by reference, so the hooks must outlive the listener.
    const FlashHooks& hooks_;
};

// Listens for as long as it lives.
class ListenerScope {
  public:
    ListenerScope(gimbal::DeviceSession& device, gimbal::DeviceListener& listener)
        : device_(device), listener_(listener) {
        device_.AddListener(&listener_);
    }
    ~ListenerScope() { device_.RemoveListener(&listener_); }
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;

  private:
    gimbal::DeviceSession& device_;
    gimbal::DeviceListener& listener_;
};

int Ended(const gimbal::UpgradeResult& result, std::ostream& err, const FlashHooks& hooks) {
    if (hooks.ended) hooks.ended(result);
    // The terminal has said why already.
    const bool told = result.outcome == gimbal::UpgradeOutcome::file_unreadable ||
                      result.outcome == gimbal::UpgradeOutcome::port_failed;
    const std::string reason = DescribeResult(result);
    if (!reason.empty() && !told) err << "gimbalctl: " << reason << "\n" << std::flush;
    return RowOf(result.outcome).exit_status;
}

}  // namespace

int RunFlashProcedure(FlashBench& bench, const std::string& path, std::ostream& err,
                      const FlashHooks& hooks) {
    gimbal::DeviceSession& device = bench.device();
    ResultListener listener(hooks);
    // Declared after the listener, so the device lets go of it before it is destroyed.
    ListenerScope scope(device, listener);

    const gimbal::FirmwareLoadResult loaded = device.LoadFirmware(path);
    if (!loaded.ok()) return Ended(loaded.AsUpgradeResult(), err, hooks);

    device.Upgrade();
    // The upgrade may have ended inside Upgrade() already; then it is not announced as started.
    if (!listener.result && hooks.started) hooks.started(loaded.firmware->summary());
    const auto aborted = [&hooks] { return hooks.abort_requested && hooks.abort_requested(); };
    if (!bench.RunUntil([&] { return listener.result.has_value() || aborted(); }, kSafetyLimit)) {
        err << "gimbalctl: the upgrade did not end within " << kSafetyLimit.count() << " hours\n";
        return kExitFailed;
    }
    // The wait was met without a result, so the abort ended it. A result that arrives together
    // with an abort wins.
    if (!listener.result) return kFlashAborted;
    return Ended(*listener.result, err, hooks);
}

}  // namespace gimbalctl
