#pragma once
// The attitude page's six reading boxes coloured by the plausibility rule.
#include <array>
#include <optional>
#include <string_view>

#include "core/calibration/plausibility.h"

namespace gimbal {

struct AttitudeBoxTexts {
    std::array<std::string_view, 3> acc;   // edits 1012, 1013, 1014
    std::array<std::string_view, 3> gyro;  // edits 1015, 1016, 1017
};

// The colour of control `control_id` from the boxes' texts at this moment;
// nothing for controls other than 1012 to 1017.
std::optional<BoxColour> AttitudeBoxColour(int control_id, const AttitudeBoxTexts& texts);

}  // namespace gimbal
