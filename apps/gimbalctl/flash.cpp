#include "apps/gimbalctl/flash.h"

#include <optional>
#include <ostream>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/exit_status.h"

namespace gimbalctl {
namespace {

// The procedure ends itself within its time-outs (21 s without progress);
// this only guards against a loop that never hears from it again.
constexpr std::chrono::hours kSafetyLimit{4};

class ResultListener : public gimbal::CoreListener {
  public:
    explicit ResultListener(const FlashHooks& hooks) : hooks_(hooks) {}
    void OnUpgradeProgress(const gimbal::UpgradeProgress& progress) override {
        if (hooks_.progress) hooks_.progress(progress);
    }
    void OnUpgradeEnded(const gimbal::UpgradeResult& r) override {
        if (!result) result = r;
    }
    std::optional<gimbal::UpgradeResult> result;

  private:
    const FlashHooks& hooks_;
};

// Listens for as long as it lives.
class ListenerScope {
  public:
    ListenerScope(gimbal::MainWindowCore& core, gimbal::CoreListener& listener)
        : core_(core), listener_(listener) {
        core_.AddListener(&listener_);
    }
    ~ListenerScope() { core_.RemoveListener(&listener_); }
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;

  private:
    gimbal::MainWindowCore& core_;
    gimbal::CoreListener& listener_;
};

int Ended(const gimbal::UpgradeResult& result, std::ostream& err, const FlashHooks& hooks) {
    if (hooks.ended) hooks.ended(result);
    // The core's message box has said why already.
    const bool told = result.outcome == gimbal::UpgradeOutcome::file_unreadable ||
                      result.outcome == gimbal::UpgradeOutcome::port_failed;
    const std::string reason = DescribeResult(result);
    if (!reason.empty() && !told) err << "gimbalctl: " << reason << "\n" << std::flush;
    return ExitStatusFor(result.outcome);
}

}  // namespace

int RunFlashProcedure(FlashBench& bench, const std::string& path, std::ostream& err,
                      const FlashHooks& hooks) {
    gimbal::MainWindowCore& core = bench.core();
    ResultListener listener(hooks);
    ListenerScope scope(core, listener);

    const gimbal::FirmwareLoadResult loaded = core.LoadFirmware(path);
    if (!loaded.ok()) return Ended(loaded.AsUpgradeResult(), err, hooks);

    core.StartUpgrade();
    if (!listener.result && hooks.started) hooks.started(loaded.firmware->summary());
    if (!bench.RunUntil([&listener] { return listener.result.has_value(); }, kSafetyLimit)) {
        err << "gimbalctl: the upgrade did not end within " << kSafetyLimit.count() << " hours\n";
        return kExitFailed;
    }
    return Ended(*listener.result, err, hooks);
}

}  // namespace gimbalctl
