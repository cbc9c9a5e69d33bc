#pragma once
// The readings of a decoded calibration reply, named and judged: gyro and
// acc by the attitude page's green/red rule, joystick values by the ranges of
// the joystick help text. gimbalctl prints them; a report can carry them.
#include <string_view>
#include <vector>

#include "core/ops/outcomes.h"

namespace gimbal {

struct CalibrationReading {
    std::string_view name;  // gyro-x, acc-z, joystick-1, ...
    int value = 0;
    bool ok = false;  // green on the attitude page, or inside the position's range
};

// One entry per reading the reply carries, in frame order; none for a code
// outside the command set or a reply without readings.
std::vector<CalibrationReading> ReplyReadings(const CalibrationReply& reply);

}  // namespace gimbal
