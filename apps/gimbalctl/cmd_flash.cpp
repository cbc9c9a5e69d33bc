// gimbalctl flash --port PORT FILE: the firmware page's Download on a
// terminal. The log goes to standard output as the log box shows it, message
// boxes to standard error, and on a terminal a progress bar below the log.
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/progress_bar.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {
namespace {

// Upgrade states of the link object the exit status depends on.
constexpr int kStateComplete = 10;

// The procedure ends itself within its time-outs (21 s without progress);
// this only guards against a loop that never hears from it again.
constexpr std::chrono::hours kSafetyLimit{4};

// Image bytes that a full bar stands for.
std::uint64_t BytesAtFull(const gimbal::MainWindowCore& core) {
    const gimbal::FirmwareSummary s =
        gimbal::InspectFirmware(core.m_pLink->m_firmwarePath, core.m_pLink->m_image);
    if (s.kind == gimbal::kKindThreeBoards) return 3ull * s.single.size;
    if (s.kind == gimbal::kKindTwoBoards) return 2ull * s.single.size;
    std::uint64_t total = 0;
    for (const gimbal::PacketPlan& plan : s.board) total += plan.size;
    return total;
}

bool Logged(const std::vector<std::string>& entries, std::size_t from, std::string_view text) {
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i] == text) return true;
    return false;
}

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
    gimbal::MainWindowCore& core = session.core();
    TerminalView& view = session.view();

    std::unique_ptr<ProgressBar> bar;
    if (io.err_is_terminal) {
        view.SetBeforeOutput([&bar] {
            if (bar) bar->Clear();
        });
        view.SetAfterOutput([&bar] {
            if (bar) bar->Redraw();
        });
        view.SetProgressListener([&bar, &view, &core] {
            if (bar && core.m_upgradeRunning)
                bar->Update(view.progress_lower(), view.progress_upper(), view.progress_pos());
        });
    }

    // As if the file had been chosen with Open File: Download reads it from
    // the stored path once the path display shows one.
    const std::string& path = operands.front();
    core.link().m_firmwarePath = path;
    view.SetPathText(path);
    const std::size_t first_entry = view.log_entries().size();
    core.DownloadFirmware();

    if (!core.m_upgradeRunning) {
        const bool bad_file = view.ShowedBox(gimbal::fixed_text::kFileOpenError) ||
                              Logged(view.log_entries(), first_entry, core.LoadText(107)) ||
                              Logged(view.log_entries(), first_entry, core.LoadText(116));
        return bad_file ? kExitBadFile : kExitPortError;
    }

    if (io.err_is_terminal) {
        bar = std::make_unique<ProgressBar>(io.err, BytesAtFull(core));
        bar->Redraw();
    }
    const bool ended =
        session.RunUntil([&core] { return core.m_upgradeRunning == 0; }, kSafetyLimit);
    if (bar) {
        bar->Update(view.progress_lower(), view.progress_upper(), view.progress_pos());
        bar->Redraw();
        io.err << "\n" << std::flush;
        bar.reset();
    }
    if (session.hung_up()) io.err << "gimbalctl: the device hung up the line during the upgrade\n";
    if (!ended) {
        io.err << "gimbalctl: the upgrade did not end within " << kSafetyLimit.count()
               << " hours\n";
        return kExitFailed;
    }
    return core.link().m_upgradeState == kStateComplete ? kExitOk : kExitFailed;
}

}  // namespace gimbalctl
