#pragma once
// The calibration pages' buttons: where each command of the device's table
// sits in the dialog and the edit boxes its reply fills. A button names its
// command by the device row's name, so the device layer knows nothing of
// pages; the button's text and its tab follow from that row.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/calibration/commands.h"
#include "core/dialog/messages.h"

namespace gimbal {

// The tab index of the page that owns a button (the current tab while it is shown).
inline constexpr int kAttitudeTab = 1;
inline constexpr int kJoystickTab = 2;

// The tab whose page shows a calibration group's buttons.
constexpr int TabOf(CalibrationGroup group) {
    return group == CalibrationGroup::joystick ? kJoystickTab : kAttitudeTab;
}

struct CalibrationButton {
    std::string_view command;   // the device row's name
    Page page;                  // the page under TabOf(the row's group)
    int button;                 // control id on that page
    std::array<int, 3> boxes;   // the edit boxes on `page` that show the reply's readings
    StringId other_tab_status;  // shown on the other calibration page instead while its
                                // tab is selected; none: the reply always answers on `page`
};

// One per command of CalibrationCommands(), in page and control order.
std::span<const CalibrationButton> CalibrationButtonTable();
// The device row a button sends; never null for a row of CalibrationButtonTable().
const CalibrationCommand* CommandOf(const CalibrationButton& button);
// The button that sends `command`, or null.
const CalibrationButton* ButtonOf(const CalibrationCommand& command);
// The command of button `id` on calibration page `page`, or null.
const CalibrationCommand* FindCalibrationButton(Page page, int id);
// The edit boxes the replies of `page`'s buttons fill, each once, in control
// id order: the page makes one for each.
std::vector<int> ReadingBoxes(Page page);

// WM_SEND_COMMAND carries a command as its row of CalibrationCommands(): a
// number stays meaningful to any sender, where an address would not.
std::uintptr_t CommandRow(const CalibrationCommand& command);
// The command of row `row`, or null for a number that names no row.
const CalibrationCommand* CommandAtRow(std::uintptr_t row);

}  // namespace gimbal
