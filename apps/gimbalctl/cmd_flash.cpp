// gimbalctl flash --port PORT FILE: the firmware page's Open File and
// Download on a terminal. The log goes to standard output as the log box
// shows it, message boxes to standard error, and on a terminal a progress bar
// below the log. The exit status comes from the upgrade's result alone. A
// stop request (interrupt, terminate, hang-up) lets the upgrade end; a second
// aborts it.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/flash.h"
#include "apps/gimbalctl/fleet_runner.h"
#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/port_watcher.h"
#include "apps/gimbalctl/progress_bar.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {
namespace {

class SessionFlashBench : public FlashBench {
  public:
    explicit SessionFlashBench(Session& session) : session_(session) {}
    gimbal::DeviceSession& device() override { return session_.device(); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return session_.RunUntil(done, timeout);
    }

  private:
    Session& session_;
};

}  // namespace

int RunFlash(const FlashOptions& flash, Io& io) {
    const CommonOptions& options = flash.common;
    const std::string& report_path = flash.report;
    const std::vector<std::string>& operands = flash.operands;
    if (options.port.empty()) return UsageError(io, "flash needs --port PORT");
    if (operands.size() != 1) return UsageError(io, "flash takes one firmware file");

    const std::string& file = operands.front();
    if (!ReportPathAccepted(io, report_path, file, {options.port})) return kExitUsage;
    if (const std::string why = FirmwareFileRefusal(file); !why.empty()) {
        io.err << "gimbalctl: " << why << "\n";
        return kExitBadFile;
    }
    std::unique_ptr<ReportFile> report;
    if (!report_path.empty()) {
        report = OpenReportFile(io, report_path);
        if (!report) return kExitUsage;
    }

    Session session(io, options);
    if (const int status = session.Start(); status != kExitOk) return status;
    TerminalLog& log = session.log();

    RunRecord record;
    record.port = options.port;
    if (options.port != kSimulatedPort) {
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::canonical(options.port, ec);
        if (!ec) record.device = gimbal::MakeSystemPortDiscovery()->IdentifyPort(device.string());
    }
    record.started = UtcTimestamp(static_cast<std::int64_t>(std::time(nullptr)));
    const auto start = std::chrono::steady_clock::now();

    std::unique_ptr<ProgressBar> bar;
    gimbal::UpgradeProgress shown;
    FlashHooks hooks;
    if (io.err_is_terminal) {
        log.SetOutputHooks(
            [&bar] {
                if (bar) bar->Clear();
            },
            [&bar] {
                if (bar) bar->Redraw();
            });
        hooks.started = [&](const gimbal::FirmwareSummary& summary) {
            bar = std::make_unique<ProgressBar>(io.err, ImageBytesAtFull(summary));
            shown.upper = summary.progress_upper;
            bar->Update(0, shown.upper, 0);
            bar->Redraw();
        };
        hooks.progress = [&](const gimbal::UpgradeProgress& progress) {
            shown = progress;
            if (bar) bar->Update(0, progress.upper, progress.position);
        };
        hooks.ended = [&](const gimbal::UpgradeResult&) {
            if (!bar) return;
            bar->Update(0, shown.upper, shown.position);
            bar->Redraw();
            io.err << "\n" << std::flush;
            bar.reset();
        };
    }

    // As with several ports: the first stop request lets the upgrade end, the
    // second aborts it; the report gets its line either way.
    bool aborting = false;
    gimbal::EventLoop& loop = session.loop();
    const auto signals = CatchStopSignals([&loop, &io, &aborting](int count) {
        loop.Post([&io, &aborting, count] {
            if (count == 1) io.err << kFirstStopNote << "\n" << std::flush;
            if (count >= 2) aborting = true;
        });
    });
    hooks.abort_requested = [&aborting] { return aborting; };

    std::optional<gimbal::UpgradeResult> ended;
    if (report) {
        hooks.ended = [&ended, on_end = hooks.ended](const gimbal::UpgradeResult& result) {
            ended = result;
            if (on_end) on_end(result);
        };
    }

    SessionFlashBench bench(session);
    int status = RunFlashProcedure(bench, file, io.err, hooks);
    if (status == kFlashAborted) {
        if (bar) io.err << "\n";
        bar.reset();
        io.err << "gimbalctl: " << kSecondStopReason << "\n" << std::flush;
        status = kExitFailed;
    }
    if (report) {
        record.log = log.lines();
        // A file that cannot be flashed touches no port and leaves no line,
        // as with several ports.
        const RunResult result = ended ? RowOf(ended->outcome).result : RunResult::aborted;
        if ((ended && result != RunResult::aborted) || aborting) {
            record.result = ended ? result : RunResult::aborted;
            record.reason = ended ? DescribeResult(*ended) : std::string(kSecondStopReason);
            record.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const FirmwareFacts facts = DescribeFirmware(file, *session.device().firmware());
            AppendReportLine(io, *report, record, facts);
        }
    }
    if (status == kExitOk && report && report->any_failed()) return kExitReportError;
    return status;
}

}  // namespace gimbalctl
