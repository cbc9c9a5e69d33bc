// gimbalctl flash --port PORT FILE: the firmware page's Open File and
// Download on a terminal. The log goes to standard output as the log box
// shows it, message boxes to standard error, and on a terminal a progress bar
// below the log. The exit status comes from the upgrade's result alone.
#include <memory>
#include <ostream>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/flash.h"
#include "apps/gimbalctl/progress_bar.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {
namespace {

// Image bytes that a full bar stands for.
std::uint64_t BytesAtFull(const gimbal::FirmwareSummary& s) {
    if (s.kind == gimbal::kKindThreeBoards) return 3ull * s.single.size;
    if (s.kind == gimbal::kKindTwoBoards) return 2ull * s.single.size;
    std::uint64_t total = 0;
    for (const gimbal::PacketPlan& plan : s.board) total += plan.size;
    return total;
}

class SessionFlashBench : public FlashBench {
  public:
    explicit SessionFlashBench(Session& session) : session_(session) {}
    gimbal::MainWindowCore& core() override { return session_.core(); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return session_.RunUntil(done, timeout);
    }

  private:
    Session& session_;
};

}  // namespace

int RunFlash(const Args& args, Io& io) {
    CommonOptions options;
    OptionParser parser;
    AddCommonOptions(parser, options, kOptPort | kOptLang | kOptTrace | kOptPace);
    std::vector<std::string> operands;
    if (auto reason = parser.Parse(args, &operands)) return UsageError(io, *reason);
    if (options.port.empty()) return UsageError(io, "flash needs --port PORT");
    if (operands.size() != 1) return UsageError(io, "flash takes one firmware file");

    Session session(io, options);
    if (const int status = session.Start(); status != kExitOk) return status;
    TerminalView& view = session.view();

    std::unique_ptr<ProgressBar> bar;
    FlashHooks hooks;
    if (io.err_is_terminal) {
        view.SetBeforeOutput([&bar] {
            if (bar) bar->Clear();
        });
        view.SetAfterOutput([&bar] {
            if (bar) bar->Redraw();
        });
        hooks.started = [&](const gimbal::FirmwareSummary& summary) {
            bar = std::make_unique<ProgressBar>(io.err, BytesAtFull(summary));
            bar->Update(0, summary.progress_upper, 0);
            bar->Redraw();
        };
        hooks.progress = [&bar](const gimbal::UpgradeProgress& progress) {
            if (bar) bar->Update(0, progress.upper, progress.position);
        };
        hooks.ended = [&](const gimbal::UpgradeResult&) {
            if (!bar) return;
            bar->Update(view.progress_lower(), view.progress_upper(), view.progress_pos());
            bar->Redraw();
            io.err << "\n" << std::flush;
            bar.reset();
        };
    }

    SessionFlashBench bench(session);
    return RunFlashProcedure(bench, operands.front(), io.err, hooks);
}

}  // namespace gimbalctl
