#pragma once
// A DeviceListener that keeps everything the session told it, for tests.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration/commands.h"
#include "core/device/device_events.h"

namespace gimbal::testing {

class RecordingListener : public DeviceListener {
  public:
    void OnLog(const LogEntry& entry) override {
        entries.push_back(entry);
        log.push_back(LogEntryText(entry, Language::English));
    }
    void OnUpgradeStateChanged(UpgradeState state) override { states.push_back(state); }
    void OnUpgradeProgress(const UpgradeProgress& p) override { progress.push_back(p); }
    void OnUpgradeEnded(const UpgradeResult& result) override { results.push_back(result); }
    void OnCalibrationReply(const CalibrationReply& reply, const CalibrationCommand*) override {
        replies.push_back(reply);
    }
    void OnCalibrationFailed(const CalibrationCommand& command,
                             CalibrationOutcome outcome) override {
        calibration_failures.emplace_back(command.code, outcome);
    }
    void OnDeviceLost(std::string_view) override { ++devices_lost; }

    // The one result told so far; none when there is none, or more than one.
    std::optional<UpgradeOutcome> Outcome() const {
        if (results.size() != 1) return std::nullopt;
        return results.front().outcome;
    }

    std::vector<LogEntry> entries;  // as told, for a text in either language
    std::vector<std::string> log;   // in English
    std::vector<UpgradeState> states;
    std::vector<UpgradeProgress> progress;
    std::vector<UpgradeResult> results;
    std::vector<CalibrationReply> replies;
    std::vector<std::pair<std::uint8_t, CalibrationOutcome>> calibration_failures;
    int devices_lost = 0;
};

}  // namespace gimbal::testing
