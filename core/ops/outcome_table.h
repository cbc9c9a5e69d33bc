#pragma once
// How an upgrade can end: one row per outcome with its name, the result a
// run report gives it, the exit status of a one-port `gimbalctl flash` and
// the sentence said about it. The web page's events, gimbalctl's exit
// status, its report and its words on standard error all read these rows;
// nothing else maps an outcome.
#include <span>
#include <string_view>

#include "core/ops/outcomes.h"

namespace gimbal {

// How one port's run ended, in the report's words.
enum class RunResult {
    complete,
    refused,
    timeout,
    erase_failure,
    device_lost,
    open_failed,
    aborted,  // stopped by the operator, or never started
    no_progress,
};

struct UpgradeOutcomeRow {
    UpgradeOutcome outcome;
    std::string_view name;  // events and traces: "no-answer"
    RunResult result;
    int exit_status;  // 0 done, 1 failed, 3 bad firmware file, 4 port cannot be opened
    // {answer}, {board} and {state} stand for the result's details; the
    // system's reason follows after ": " when given. Empty for complete.
    std::string_view text;
};

const UpgradeOutcomeRow& OutcomeRowOf(UpgradeOutcome outcome);
// Every row, in the order of UpgradeOutcome's values.
std::span<const UpgradeOutcomeRow> OutcomeRows();

// The report's name of a result ("erase-failure").
std::string_view ResultName(RunResult result);

}  // namespace gimbal
