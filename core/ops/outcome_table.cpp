#include "core/ops/outcome_table.h"

#include <cstddef>

namespace gimbal {
namespace {

constexpr UpgradeOutcomeRow kOutcomes[] = {
    {UpgradeOutcome::complete, "complete", RunResult::complete, 0, ""},
    {UpgradeOutcome::refused, "refused", RunResult::refused, 1,
     "the gimbal refused the upgrade (answer {answer})"},
    {UpgradeOutcome::no_answer, "no-answer", RunResult::timeout, 1,
     "the gimbal did not answer the start command within 5 s"},
    {UpgradeOutcome::watchdog, "watchdog", RunResult::timeout, 1,
     "no progress for 21 s during {state}"},
    {UpgradeOutcome::erase_failure, "erase-failure", RunResult::erase_failure, 1,
     "board ID{board} could not erase its flash"},
    {UpgradeOutcome::device_lost, "device-lost", RunResult::device_lost, 1,
     "the gimbal was disconnected during the upgrade"},
    {UpgradeOutcome::port_failed, "port-failed", RunResult::open_failed, 4,
     "the serial port could not be opened"},
    // The file is checked before any port is touched: a run meets these only
    // when that check was skipped.
    {UpgradeOutcome::no_file, "no-file", RunResult::aborted, 3, "no firmware file was chosen"},
    {UpgradeOutcome::file_unreadable, "file-unreadable", RunResult::aborted, 3,
     "the firmware file could not be read"},
    {UpgradeOutcome::illegal_file, "illegal-file", RunResult::aborted, 3,
     "the file is not a firmware file for this gimbal"},
    {UpgradeOutcome::too_many_packets, "too-many-packets", RunResult::aborted, 3,
     "the file is too large to upgrade: an image needs more than 255 packets, or the file "
     "is larger than 807872 bytes"},
    // The gimbal stopped taking bytes within the write time-out.
    {UpgradeOutcome::write_failed, "write-failed", RunResult::timeout, 1,
     "a packet could not be written to the serial port"},
    // Requests or relay reports that keep the watchdog quiet but never finish.
    {UpgradeOutcome::no_progress, "no-progress", RunResult::no_progress, 1,
     "the gimbal kept the upgrade going for 60 s without progress during {state}"},
};

constexpr std::string_view kResultNames[] = {
    "complete",    "refused",     "timeout", "erase-failure",
    "device-lost", "open-failed", "aborted", "no-progress",
};
static_assert(std::size(kResultNames) == static_cast<std::size_t>(RunResult::no_progress) + 1);

// Indexed by the outcome's value: the order is checked here, once.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < std::size(kOutcomes); ++i)
        if (static_cast<std::size_t>(kOutcomes[i].outcome) != i) return false;
    return std::size(kOutcomes) == static_cast<std::size_t>(UpgradeOutcome::no_progress) + 1;
}
static_assert(InOrder(), "one row per outcome, in the order of UpgradeOutcome");

}  // namespace

const UpgradeOutcomeRow& OutcomeRowOf(UpgradeOutcome outcome) {
    return kOutcomes[static_cast<std::size_t>(outcome)];
}

std::span<const UpgradeOutcomeRow> OutcomeRows() {
    return kOutcomes;
}

std::string_view ResultName(RunResult result) {
    return kResultNames[static_cast<std::size_t>(result)];
}

std::string_view OutcomeName(UpgradeOutcome outcome) {
    return OutcomeRowOf(outcome).name;
}

}  // namespace gimbal
