#pragma once
// A CoreListener that remembers the calibration replies and failures the
// core told, for assertions.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ops/outcomes.h"

namespace gimbal::testing {

class CalibrationListener : public CoreListener {
  public:
    void OnCalibrationReply(const CalibrationReply& reply) override { replies.push_back(reply); }
    void OnCalibrationFailed(std::uint8_t code, CalibrationOutcome outcome) override {
        failures.emplace_back(code, outcome);
    }

    std::vector<CalibrationReply> replies;
    std::vector<std::pair<std::uint8_t, CalibrationOutcome>> failures;
};

}  // namespace gimbal::testing
