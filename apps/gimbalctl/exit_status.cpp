/*
 * Turns an upgrade's outcome into a process exit status through a table and into a one-line reason
 * through a switch. The two are separate lists over the same enum, so a new outcome needs an entry
 * in both. One that is missed exits as kExitFailed and is described as ending in an unknown way.
 */
#include "apps/gimbalctl/exit_status.h"

#include <string_view>

#include "apps/gimbalctl/cli.h"

namespace gimbalctl {
namespace {

using gimbal::UpgradeOutcome;

struct Row {
    UpgradeOutcome outcome;
    int status;
};

// Sorted by what went wrong: the upgrade itself, the file, or opening the port. A device lost or a
// write failed midway counts as a failed upgrade, since the port had opened. Each outcome appears
// once, so the order of rows does not affect the lookup.
constexpr Row kExitTable[] = {
    {UpgradeOutcome::complete, kExitOk},
    {UpgradeOutcome::refused, kExitFailed},
    {UpgradeOutcome::no_answer, kExitFailed},
    {UpgradeOutcome::watchdog, kExitFailed},
    {UpgradeOutcome::erase_failure, kExitFailed},
    {UpgradeOutcome::device_lost, kExitFailed},
    {UpgradeOutcome::write_failed, kExitFailed},
    // Download without a file: only a caller that skipped the file can meet it.
    {UpgradeOutcome::no_file, kExitBadFile},
    {UpgradeOutcome::file_unreadable, kExitBadFile},
    {UpgradeOutcome::illegal_file, kExitBadFile},
    {UpgradeOutcome::too_many_packets, kExitBadFile},
    {UpgradeOutcome::port_failed, kExitPortError},
};

// The names are worded to follow "during ". With no default case, compilers can warn when a new
// state is not handled.
std::string_view StateName(gimbal::UpgradeState state) {
    switch (state) {
        case gimbal::UpgradeState::idle:
            return "idle";
        case gimbal::UpgradeState::handshake:
            return "the handshake";
        case gimbal::UpgradeState::transfer:
            return "the transfer";
        case gimbal::UpgradeState::relay:
            return "the relay to the other boards";
        case gimbal::UpgradeState::failed:
            return "the failed state";
        case gimbal::UpgradeState::complete:
            return "the complete state";
    }
    return "an unknown state";
}

}  // namespace

int ExitStatusFor(UpgradeOutcome outcome) {
    for (const Row& row : kExitTable)
        if (row.outcome == outcome) return row.status;
    // An outcome without a row must not look like success to a calling script.
    return kExitFailed;
}

std::string DescribeResult(const gimbal::UpgradeResult& r) {
    // Adds the detail only when there is one, so a text never ends in a bare colon: with reason
    // "busy", the port message ends in "could not be opened: busy".
    const auto with_reason = [&r](std::string text) {
        return r.reason.empty() ? text : text + ": " + r.reason;
    };
    switch (r.outcome) {
        case UpgradeOutcome::complete:
            return {};
        case UpgradeOutcome::refused:
            return "the gimbal refused the upgrade (answer " + std::to_string(r.argument) + ")";
        case UpgradeOutcome::no_answer:
            // The seconds here and in the watchdog text are plain literals, not read from the
            // timers, so a changed time-out has to be changed here too.
            return "the gimbal did not answer the start command within 5 s";
        case UpgradeOutcome::watchdog:
            return "no progress for 21 s during " + std::string(StateName(r.state));
        case UpgradeOutcome::erase_failure:
            return "board ID" + std::to_string(r.board) + " could not erase its flash";
        case UpgradeOutcome::device_lost:
            return with_reason("the gimbal was disconnected during the upgrade");
        case UpgradeOutcome::port_failed:
            return with_reason("the serial port could not be opened");
        case UpgradeOutcome::write_failed:
            return with_reason("a packet could not be written to the serial port");
        case UpgradeOutcome::no_file:
            return "no firmware file was chosen";
        case UpgradeOutcome::file_unreadable:
            return with_reason("the firmware file could not be read");
        case UpgradeOutcome::illegal_file:
            return "the file is not a firmware file for this gimbal";
        case UpgradeOutcome::too_many_packets:
            return "an image of the file needs more than 255 packets";
    }
    return "the upgrade ended in an unknown way";
}

}  // namespace gimbalctl
