#pragma once
// The attitude page's green/red rule for its six reading boxes, as a pure
// function of what the boxes hold. The window colours the boxes by it and
// gimbalctl prints it as ok/bad.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace gimbal {

enum class BoxColour { green, red };

// A box's text read as a signed decimal whole number: leading blanks, an
// optional '-', then digits to the end. Empty text, any other character and
// values outside int read 0, so a box the user typed over still gets a colour
// and never an error.
int ReadBoxInt(std::string_view text);

// Gyro boxes, each judged alone: green while |value| <= 6.
BoxColour GyroColour(int value);
// Accelerometer box `axis` (0 X, 1 Y, 2 Z) judged against the other two: the
// one axis strictly above both others must read 998..1002 in magnitude, the
// other axes at most 200; three equal magnitudes are red.
BoxColour AccColour(std::size_t axis, const std::array<int, 3>& acc);

struct AttitudeBoxTexts {
    std::array<std::string_view, 3> acc;   // edits 1012, 1013, 1014
    std::array<std::string_view, 3> gyro;  // edits 1015, 1016, 1017
};

// The colour of control `control_id` from the boxes' texts at this moment;
// nothing for controls other than 1012 to 1017.
std::optional<BoxColour> AttitudeBoxColour(int control_id, const AttitudeBoxTexts& texts);

}  // namespace gimbal
