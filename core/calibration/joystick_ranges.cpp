/*
 * Answers which raw values a good reading may have at each stick position, by a linear search
 * through one constant table.
 */
#include "core/calibration/joystick_ranges.h"

namespace gimbal {
namespace {

constexpr JoystickRange kRanges[] = {
    {JoystickPosition::middle, 2, 1700, 2300}, {JoystickPosition::up, 1, 0, 600},
    {JoystickPosition::down, 1, 3700, 4100},   {JoystickPosition::left, 1, 0, 600},
    {JoystickPosition::right, 1, 3700, 4100},
};

}  // namespace

std::span<const JoystickRange> JoystickRanges() {
    return kRanges;
}

const JoystickRange& ExpectedRange(JoystickPosition position) {
    for (const JoystickRange& range : kRanges)
        if (range.position == position) return range;
    // Not reached for the five named positions, which each have a row; another value would be
    // judged as middle.
    return kRanges[0];
}

bool InExpectedRange(JoystickPosition position, int value) {
    const JoystickRange& range = ExpectedRange(position);
    return value >= range.low && value <= range.high;
}

}  // namespace gimbal
