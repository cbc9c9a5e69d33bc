#include "apps/gimbalctl/outcome_table.h"

#include "apps/gimbalctl/cli.h"

namespace gimbalctl {
namespace {

using gimbal::UpgradeOutcome;
using gimbal::UpgradeState;

constexpr OutcomeRow kOutcomes[] = {
    {UpgradeOutcome::complete, "complete", RunResult::complete, kExitOk, ""},
    {UpgradeOutcome::refused, "refused", RunResult::refused, kExitFailed,
     "the gimbal refused the upgrade (answer {answer})"},
    {UpgradeOutcome::no_answer, "no-answer", RunResult::timeout, kExitFailed,
     "the gimbal did not answer the start command within 5 s"},
    {UpgradeOutcome::watchdog, "watchdog", RunResult::timeout, kExitFailed,
     "no progress for 21 s during {state}"},
    {UpgradeOutcome::erase_failure, "erase-failure", RunResult::erase_failure, kExitFailed,
     "board ID{board} could not erase its flash"},
    {UpgradeOutcome::device_lost, "device-lost", RunResult::device_lost, kExitFailed,
     "the gimbal was disconnected during the upgrade"},
    // The gimbal stopped taking bytes within the write time-out.
    {UpgradeOutcome::write_failed, "write-failed", RunResult::timeout, kExitFailed,
     "a packet could not be written to the serial port"},
    {UpgradeOutcome::port_failed, "port-failed", RunResult::open_failed, kExitPortError,
     "the serial port could not be opened"},
    // The file is checked before any port is touched: a run meets these only
    // when that check was skipped.
    {UpgradeOutcome::no_file, "no-file", RunResult::aborted, kExitBadFile,
     "no firmware file was chosen"},
    {UpgradeOutcome::file_unreadable, "file-unreadable", RunResult::aborted, kExitBadFile,
     "the firmware file could not be read"},
    {UpgradeOutcome::illegal_file, "illegal-file", RunResult::aborted, kExitBadFile,
     "the file is not a firmware file for this gimbal"},
    {UpgradeOutcome::too_many_packets, "too-many-packets", RunResult::aborted, kExitBadFile,
     "an image of the file needs more than 255 packets"},
};

constexpr StateRow kStates[] = {
    {UpgradeState::idle, "starting", "idle"},
    {UpgradeState::handshake, "handshake", "the handshake"},
    {UpgradeState::transfer, "transfer", "the transfer"},
    {UpgradeState::relay, "relay", "the relay to the other boards"},
    {UpgradeState::failed, "failed", "the failed state"},
    {UpgradeState::complete, "complete", "the complete state"},
};

constexpr std::string_view kResultNames[] = {
    "complete", "refused", "timeout", "erase-failure", "device-lost", "open-failed", "aborted",
};

void Replace(std::string& text, std::string_view field, const std::string& value) {
    const std::size_t at = text.find(field);
    if (at != std::string::npos) text.replace(at, field.size(), value);
}

}  // namespace

const OutcomeRow& RowOf(UpgradeOutcome outcome) {
    for (const OutcomeRow& row : kOutcomes)
        if (row.outcome == outcome) return row;
    return kOutcomes[2];  // not reached: every outcome has its row (tested)
}

const StateRow& RowOf(UpgradeState state) {
    for (const StateRow& row : kStates)
        if (row.state == state) return row;
    return kStates[0];
}

std::string_view ResultName(RunResult result) {
    return kResultNames[static_cast<std::size_t>(result)];
}

int ResultExitStatus(RunResult result) {
    if (result == RunResult::aborted) return kExitFailed;
    for (const OutcomeRow& row : kOutcomes)
        if (row.result == result) return row.exit_status;
    return kExitFailed;
}

std::string DescribeResult(const gimbal::UpgradeResult& result) {
    std::string text(RowOf(result.outcome).text);
    if (text.empty()) return text;
    Replace(text, "{answer}", std::to_string(result.argument));
    Replace(text, "{board}", std::to_string(result.board));
    Replace(text, "{state}", std::string(RowOf(result.state).phrase));
    if (!result.reason.empty()) text += ": " + result.reason;
    return text;
}

}  // namespace gimbalctl
