#pragma once
// How an upgrade ended, seen from the terminal: the core's outcome rows
// (their report result, exit status and text), and the upgrade's states in
// the live table's words.
#include <string>
#include <string_view>

#include "core/ops/outcome_table.h"

namespace gimbalctl {

using gimbal::ResultName;
using gimbal::RunResult;
using OutcomeRow = gimbal::UpgradeOutcomeRow;

inline const OutcomeRow& RowOf(gimbal::UpgradeOutcome outcome) {
    return gimbal::OutcomeRowOf(outcome);
}

struct StateRow {
    gimbal::UpgradeState state;
    std::string_view name;    // the live table's column: "transfer"
    std::string_view phrase;  // in a sentence: "the transfer"
};

const StateRow& RowOf(gimbal::UpgradeState state);

// The exit status a one-port run that ended so would have had.
int ResultExitStatus(RunResult result);

// The row's text, said as "gimbalctl: <text>", with the result's details;
// empty for complete.
std::string DescribeResult(const gimbal::UpgradeResult& result);
// What a terminal still has to say of that end: DescribeResult, unless the
// log's message box said it already (an unreadable file, a port that did
// not open).
std::string ReasonLeftToSay(const gimbal::UpgradeResult& result);

}  // namespace gimbalctl
