#pragma once
// The calibration command set as the page reads it: the buttons it makes and
// the group that tells a reply's page.
#include <string>
#include <string_view>

#include "core/calibration/commands.h"

namespace gimbal::web {

// "attitude" or "joystick": the page's section that shows the group.
std::string_view GroupName(CalibrationGroup group);

// [{"command", "string", "group"}, ...]: every command of the table once, with
// its label's string id, in the order the page shows them: the attitude group,
// then the joystick's; within a group the guided steps' order, the commands
// outside the steps in the table's.
std::string CalibrationCommandsJson();

}  // namespace gimbal::web
