#pragma once
// How an upgrade can end: one row per outcome with its name, the result a
// run report gives it, the exit status of a one-port `gimbalctl flash`, the
// sentence said about it and its headline. The web page's events, gimbalctl's exit
// status, its report and its words on standard error all read these rows;
// nothing else maps an outcome.
#include <span>
#include <string_view>

#include "core/firmware/firmware_loader.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {

// How one port's run ended, in the report's words.
enum class RunResult {
    complete,
    refused,
    timeout,
    erase_failure,
    device_lost,
    open_failed,
    aborted,      // stopped by the operator, or never started
    no_progress,  // the gimbal kept the upgrade going without getting further
    // With a release catalogue, before any byte of firmware is sent:
    up_to_date,       // the gimbal has the newest release for its hardware
    no_release,       // the catalogue has nothing for the gimbal's hardware
    release_refused,  // the release's file is not the one listed (size, hash, kind)
    no_versions,      // the gimbal did not say its versions, so nothing could be chosen
};

// An ending in a few words, in both languages of the interface.
struct OutcomeHeadlineText {
    std::string_view english;
    std::string_view chinese;
};

struct UpgradeOutcomeRow {
    UpgradeOutcome outcome;
    std::string_view name;  // events and traces: "no-answer"
    RunResult result;
    int exit_status;  // 0 done, 1 failed, 3 bad firmware file, 4 port cannot be opened
    // {answer}, {board} and {state} stand for the result's details; the
    // system's reason follows after ": " when given. Empty for complete.
    std::string_view text;
    OutcomeHeadlineText headline;  // what the web page shows under its progress bar
};

const UpgradeOutcomeRow& OutcomeRowOf(UpgradeOutcome outcome);
std::string_view OutcomeHeadline(UpgradeOutcome outcome, Language language);
// Every row, in the order of UpgradeOutcome's values.
std::span<const UpgradeOutcomeRow> OutcomeRows();

// A run report's result: its name ("erase-failure") and the exit status a
// one-port run that ended so has. An upgrade outcome's own status can be
// stricter (a refused file is 3, its report result aborted).
struct RunResultRow {
    RunResult result;
    std::string_view name;
    int exit_status;
};

const RunResultRow& ResultRowOf(RunResult result);
std::string_view ResultName(RunResult result);

// How a calibration command ended, for gimbalctl and the web page: its name
// in events and JSON, gimbalctl's exit status, and the sentence said about a
// failure ({command} stands for the command's name; empty for a reply).
struct CalibrationOutcomeRow {
    CalibrationOutcome outcome;
    std::string_view name;
    int exit_status;
    std::string_view text;
};

const CalibrationOutcomeRow& OutcomeRowOf(CalibrationOutcome outcome);

// How a firmware file's load ended: its name, the exit status of a command
// that reads it, and the error shown (the string, or the fixed text when the
// string is none; nothing for a legal file).
struct LoadOutcomeRow {
    LoadOutcome outcome;
    std::string_view name;
    int exit_status;
    StringId string_id;
    std::string_view fixed_text;
    UpgradeOutcome upgrade_outcome;  // an upgrade that cannot start for it; complete when loaded
};

const LoadOutcomeRow& OutcomeRowOf(LoadOutcome outcome);
// A file that cannot be sent as an upgrade that could not start (file_unreadable
// with the reason, illegal_file or too_many_packets); complete when loaded.
UpgradeResult UpgradeResultOf(const FirmwareLoadResult& load);
// The row's error text in `language`; empty for a legal file.
std::string_view LoadErrorText(LoadOutcome outcome, Language language);

}  // namespace gimbal
