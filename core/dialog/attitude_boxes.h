#pragma once
// The attitude page's six reading boxes coloured by the plausibility rule.
#include <array>
#include <optional>
#include <string_view>

#include "core/calibration/plausibility.h"

namespace gimbal {

struct AttitudeBoxTexts {
    std::array<std::string_view, 3> acc;   // idc::AccX, AccY, AccZ
    std::array<std::string_view, 3> gyro;  // idc::GyroX, GyroY, GyroZ
};

// The colour of control `control_id` from the boxes' texts at this moment;
// nothing for controls other than idc::AccX to idc::GyroZ.
std::optional<BoxColour> AttitudeBoxColour(int control_id, const AttitudeBoxTexts& texts);

}  // namespace gimbal
