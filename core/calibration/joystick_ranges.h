#pragma once
// The readings a good joystick calibration returns, as the help text gives
// them. The page shows readings unjudged; gimbalctl judges them by these.
#include <span>

namespace gimbal {

enum class JoystickPosition { middle, up, down, left, right };

struct JoystickRange {
    JoystickPosition position;
    int readings;  // values the reply carries: 2 for middle, 1 otherwise
    int low;       // inclusive, for every reading
    int high;
};

// The five positions in the order of the help text's steps.
std::span<const JoystickRange> JoystickRanges();
const JoystickRange& ExpectedRange(JoystickPosition position);
bool InExpectedRange(JoystickPosition position, int value);

}  // namespace gimbal
