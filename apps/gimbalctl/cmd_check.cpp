// gimbalctl check --catalogue CATALOGUE --port PORT: the gimbal's versions
// and what the catalogue would install on it, without installing anything.
// Exit 0 up to date, 10 an update is available, 6 no release for its
// hardware, 3 the release's file is not the one listed, 1 no reply, 4 port.
#include <ostream>
#include <string>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/release_chooser.h"
#include "apps/gimbalctl/session.h"

namespace gimbalctl {
// Results go to standard output and failures to standard error. Each step returns its own exit
// status at once, so the later steps can rely on the earlier ones.
int RunCheck(const CheckOptions& check, Io& io) {
    const CommonOptions& options = check.common;
    if (!check.operands.empty())
        return UsageError(io, "check takes no operand, not '" + check.operands.front() + "'");
    // Opened ahead of the session, so a catalogue that cannot be used ends the command before the
    // port is touched.
    const auto chooser =
        OpenReleaseChooser(io, check.choice.catalogue, check.choice.trust, options.language, false);
    if (!chooser) return kExitBadFile;

    Session session(io, options);
    if (const int status = session.Start(); status != kExitOk) return status;
    if (const int status = session.OpenPort(); status != kExitOk) return status;
    // The lookup's result is dereferenced directly, so this name must stay one that the command
    // table holds.
    const CommandOutcome outcome =
        RunCalibrationCommand(session, *gimbal::FindCalibrationCommand("read-version"));
    // The reply is dereferenced below, so both conditions must hold first. Lost() only picks the
    // wording; the exit status is the same.
    if (!outcome.replied || !outcome.reply) {
        io.err << "gimbalctl: "
               << (session.Lost() ? "the gimbal went away before it said its versions"
                                  : "no reply to read-version within 3 s")
               << "\n";
        return kExitFailed;
    }
    const int hardware = gimbal::VersionFromReply(outcome.reply->hardware_version);
    const int firmware = gimbal::VersionFromReply(outcome.reply->firmware_version);
    const ReleasePick pick = chooser->Pick(hardware, firmware);
    io.out << "gimbal: hardware " << gimbal::VersionText(hardware) << ", firmware "
           << gimbal::VersionText(firmware) << "\n";
    const gimbal::CatalogueRelease* release = pick.choice.release;
    // Everything below reads through this pointer, so the null case has to leave here.
    if (release == nullptr) {
        io.out << "no release for hardware " << gimbal::VersionText(hardware) << "\n";
        return kExitNoRelease;
    }
    io.out << "release: " << release->file << ", firmware "
           << gimbal::VersionText(release->firmware) << ", " << release->date << ", sha256 "
           << release->sha256 << "\n";
    if (!pick.notes.empty()) io.out << "notes: " << pick.notes << "\n";
    // Tested before the firmware: a gimbal that is up to date exits with kExitOk even when the
    // pick carries no firmware.
    if (pick.choice.outcome == gimbal::ReleaseChoiceOutcome::up_to_date) {
        io.out << "up to date\n";
        return kExitOk;
    }
    // Reached only when the choice is not up to date. The release line is already printed by then,
    // so the fault follows the release it concerns.
    if (!pick.firmware) {
        io.err << "gimbalctl: " << pick.fault << "\n";
        return kExitBadFile;
    }
    io.out << "update available: " << gimbal::VersionText(firmware) << " -> "
           << gimbal::VersionText(release->firmware) << "\n";
    return kExitUpdateAvailable;
}

}  // namespace gimbalctl
