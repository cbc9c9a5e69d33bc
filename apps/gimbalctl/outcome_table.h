#pragma once
// How an upgrade can end, seen from the terminal: one row per outcome with
// its name, the report's result, the exit status of a one-port flash and the
// text said on standard error. The flash paths, the report and the tests all
// read these rows; nothing else maps an outcome.
#include <string>
#include <string_view>

#include "core/ops/outcomes.h"

namespace gimbalctl {

// How one port's run ended, in the report's words.
enum class RunResult {
    complete,
    refused,
    timeout,
    erase_failure,
    device_lost,
    open_failed,
    aborted  // stopped by the operator, or never started
};

struct OutcomeRow {
    gimbal::UpgradeOutcome outcome;
    std::string_view name;  // for traces and tests: "no-answer"
    RunResult result;
    int exit_status;
    // Said as "gimbalctl: <text>"; {answer}, {board} and {state} stand for the
    // result's details, and the system's reason follows after ": " when given.
    std::string_view text;
};

struct StateRow {
    gimbal::UpgradeState state;
    std::string_view name;    // the live table's column: "transfer"
    std::string_view phrase;  // in a sentence: "the transfer"
};

const OutcomeRow& RowOf(gimbal::UpgradeOutcome outcome);
const StateRow& RowOf(gimbal::UpgradeState state);

// The report's name of a result ("erase-failure") and its exit status.
std::string_view ResultName(RunResult result);
int ResultExitStatus(RunResult result);

// The row's text with the result's details; empty for complete.
std::string DescribeResult(const gimbal::UpgradeResult& result);

}  // namespace gimbalctl
