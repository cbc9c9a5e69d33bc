#pragma once
// How an upgrade can end: one row per outcome with its name, the result a
// run report gives it, the exit status of a one-port `gimbalctl flash` and
// the sentence said about it. The web page's events, gimbalctl's exit
// status, its report and its words on standard error all read these rows;
// nothing else maps an outcome.
#include <optional>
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
    // With a release catalogue, before any byte of firmware is sent:
    up_to_date,       // the gimbal has the newest release for its hardware
    no_release,       // the catalogue has nothing for the gimbal's hardware
    release_refused,  // the release's file is not the one listed (size, hash, kind)
    no_versions,      // the gimbal did not say its versions, so nothing could be chosen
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

// The exit status of the catalogue's own results (up to date: 0; no release
// for the hardware: 6; a release file that is not the listed one: 3; no
// versions: 1); none for the upgrade's results, which the rows give.
std::optional<int> CatalogueResultExitStatus(RunResult result);

// gimbalctl's exit status when no release fits the gimbal's hardware.
inline constexpr int kExitNoRelease = 6;

}  // namespace gimbal
