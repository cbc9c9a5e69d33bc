/*
 * Pairs each instruction text of the joystick walk-through with its command row, looked up in the
 * command table rather than copied.
 */
#include "core/calibration/joystick_steps.h"

#include <array>

namespace gimbal {
namespace {

const CalibrationCommand* Row(std::uint8_t code) {
    return FindCalibrationCommand(code, std::nullopt);
}

std::array<JoystickStep, 7> MakeSteps() {
    return {{
        {StringId::joystick_step_connect, nullptr},
        {StringId::joystick_step_middle, Row(CMD_JOYSTICK_MIDDLE)},
        {StringId::joystick_step_up, Row(CMD_JOYSTICK_UP)},
        {StringId::joystick_step_down, Row(CMD_JOYSTICK_DOWN)},
        {StringId::joystick_step_left, Row(CMD_JOYSTICK_LEFT)},
        {StringId::joystick_step_right, Row(CMD_JOYSTICK_RIGHT)},
        {StringId::joystick_step_save, Row(CMD_SAVE_JOYSTICK)},
    }};
}

}  // namespace

std::span<const JoystickStep> JoystickSteps() {
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // for callers.
    static const std::array<JoystickStep, 7> steps = MakeSteps();
    return steps;
}

}  // namespace gimbal
