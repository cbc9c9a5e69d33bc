/*
 * Lists the calibration commands for the page as JSON, sorted by group and then by each command's
 * place among the guided joystick steps.
 */
#include "web/wasm/calibration_json.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>
#include <vector>

#include "core/calibration/joystick_steps.h"

namespace gimbal::web {
namespace {

// The command's place among the guided steps; past the last for the others.
std::size_t StepOf(const CalibrationCommand& command) {
    const std::span<const JoystickStep> steps = JoystickSteps();
    // Commands are matched by address, so the argument must be the very object a step points to; a
    // copy would match no step and rank with the commands outside them.
    const auto* it = std::find_if(steps.begin(), steps.end(),
                                  [&](const JoystickStep& s) { return s.command == &command; });
    return static_cast<std::size_t>(it - steps.begin());
}

}  // namespace

std::string_view GroupName(CalibrationGroup group) {
    return group == CalibrationGroup::joystick ? "joystick" : "attitude";
}

std::string CalibrationCommandsJson() {
    std::vector<const CalibrationCommand*> shown;
    for (const CalibrationCommand& command : CalibrationCommands()) shown.push_back(&command);
    // Commands outside the steps share one rank, the number of steps, so only a stable sort keeps
    // them in the table's order. The enum's values decide which group comes first.
    std::stable_sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
        return std::pair(a->group, StepOf(*a)) < std::pair(b->group, StepOf(*b));
    });
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CalibrationCommand* command : shown)
        list.push_back({{"command", command->name},
                        {"string", static_cast<int>(command->label)},
                        {"group", GroupName(command->group)}});
    return list.dump();
}

}  // namespace gimbal::web
