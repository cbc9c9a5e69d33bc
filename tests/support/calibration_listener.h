#pragma once
// A DeviceListener that remembers the calibration replies and failures the
// session told, for assertions.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/calibration/commands.h"
#include "core/device/device_events.h"

namespace gimbal::testing {

class CalibrationListener : public DeviceListener {
  public:
    void OnCalibrationReply(const CalibrationReply& reply, const CalibrationCommand*) override {
        replies.push_back(reply);
    }
    void OnCalibrationFailed(const CalibrationCommand& command,
                             CalibrationOutcome outcome) override {
        failures.emplace_back(command.code, outcome);
    }

    std::vector<CalibrationReply> replies;
    std::vector<std::pair<std::uint8_t, CalibrationOutcome>> failures;
};

}  // namespace gimbal::testing
