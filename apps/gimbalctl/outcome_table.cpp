/*
 * Turns upgrade states and results into the words and exit statuses the terminal shows. The states
 * have their own table here, while the outcomes come from the core's rows, whose text may hold
 * placeholders. DescribeResult fills those from the result, taking a state's phrase from the
 * table, and ReasonLeftToSay drops the text for the two outcomes already reported.
 */
#include "apps/gimbalctl/outcome_table.h"

#include "apps/gimbalctl/cli.h"

namespace gimbalctl {
namespace {

using gimbal::UpgradeState;

// The first row is also what RowOf returns for a state not listed, so idle must stay on top.
constexpr StateRow kStates[] = {
    {UpgradeState::idle, "starting", "idle"},
    {UpgradeState::handshake, "handshake", "the handshake"},
    {UpgradeState::transfer, "transfer", "the transfer"},
    {UpgradeState::relay, "relay", "the relay to the other boards"},
    {UpgradeState::failed, "failed", "the failed state"},
    {UpgradeState::complete, "complete", "the complete state"},
};

// Replaces the first occurrence only; a text without the field is left as it is.
void Replace(std::string& text, std::string_view field, const std::string& value) {
    const std::size_t at = text.find(field);
    if (at != std::string::npos) text.replace(at, field.size(), value);
}

}  // namespace

const StateRow& RowOf(UpgradeState state) {
    for (const StateRow& row : kStates)
        if (row.state == state) return row;
    return kStates[0];
}

int ResultExitStatus(RunResult result) {
    return gimbal::ResultRowOf(result).exit_status;
}

// With a row text of "stopped in {state}", state transfer and reason "timeout", the result is
// "stopped in the transfer: timeout". An empty row text returns at once, so a reason is never
// printed alone.
std::string DescribeResult(const gimbal::UpgradeResult& result) {
    std::string text(RowOf(result.outcome).text);
    if (text.empty()) return text;
    Replace(text, "{answer}", std::to_string(result.argument));
    Replace(text, "{board}", std::to_string(result.board));
    Replace(text, "{state}", std::string(RowOf(result.state).phrase));
    if (!result.reason.empty()) text += ": " + result.reason;
    return text;
}

std::string ReasonLeftToSay(const gimbal::UpgradeResult& result) {
    const bool told = result.outcome == gimbal::UpgradeOutcome::file_unreadable ||
                      result.outcome == gimbal::UpgradeOutcome::port_failed;
    return told ? std::string() : DescribeResult(result);
}

}  // namespace gimbalctl
