#pragma once
// The joystick calibration as the help panel walks the user through it: one
// step per numbered instruction, each with its text and the command it runs.
// gimbalctl's guide and the web page follow it; the help panel itself shows
// the whole prose.
#include <span>

#include "core/calibration/commands.h"
#include "core/res/string_table.h"

namespace gimbal {

struct JoystickStep {
    StringId text;
    const CalibrationCommand* command;  // null for a step that only instructs
};

// The seven steps in the help text's order: connect, the five positions, Save.
std::span<const JoystickStep> JoystickSteps();

}  // namespace gimbal
