/*
 * Ties the dialog's buttons to the device's commands through one constant table, whose names are
 * resolved to device rows on first use. The resolved rows stand in the table's order, so one index
 * serves both and lookups run either way. Rows are recognised by address, so callers pass
 * references to the tables' own elements, not copies. A command also converts to its row number
 * and back, for passing through a message.
 */
#include "core/dialog/calibration_buttons.h"

#include <algorithm>
#include <cstddef>

namespace gimbal {
namespace {

constexpr Page kAtt = Page::Setting;
constexpr Page kJoy = Page::CalibrBotton;
constexpr std::array<int, 3> kNoBoxes{};
constexpr std::array<int, 3> kGyroBoxes{idc::GyroX, idc::GyroY, idc::GyroZ};
constexpr std::array<int, 3> kAccBoxes{idc::AccX, idc::AccY, idc::AccZ};
// The zero fills the unused third slot; ReadingBoxes skips it.
constexpr std::array<int, 3> kJoyBoxes{idc::Value1, idc::Value2, 0};

// clang-format off
//  command            page  button          boxes       other
constexpr CalibrationButton kButtons[] = {
    {"init-gyro",       kAtt, idc::InitGyro,  kGyroBoxes, StringId::none},
    {"calibrate-acc",   kAtt, idc::CalibrAcc, kAccBoxes,  StringId::none},
    {"read-acc",        kAtt, idc::ReadAcc,   kAccBoxes,  StringId::none},
    {"reset-params",    kAtt, idc::ResetPara, kNoBoxes,   StringId::none},
    {"read-version",    kAtt, idc::ReadVer,   kNoBoxes,   StringId::none},
    {"save-all",        kAtt, idc::SaveAll,   kNoBoxes,   StringId::joystick_saved},
    {"joystick-up",     kJoy, idc::Up,        kJoyBoxes,  StringId::none},
    {"joystick-left",   kJoy, idc::Left,      kJoyBoxes,  StringId::none},
    {"joystick-middle", kJoy, idc::Middle,    kJoyBoxes,  StringId::none},
    {"joystick-right",  kJoy, idc::Right,     kJoyBoxes,  StringId::none},
    {"joystick-down",   kJoy, idc::Down,      kJoyBoxes,  StringId::none},
    {"joystick-save",   kJoy, idc::Save,      kNoBoxes,   StringId::none},
};
// clang-format on

constexpr std::size_t kCount = std::size(kButtons);

// The device rows, resolved by name once.
const std::array<const CalibrationCommand*, kCount>& Commands() {
    static const auto commands = [] {
        std::array<const CalibrationCommand*, kCount> rows{};
        for (std::size_t i = 0; i < kCount; ++i)
            rows[i] = FindCalibrationCommand(kButtons[i].command);
        return rows;
    }();
    return commands;
}

}  // namespace

std::span<const CalibrationButton> CalibrationButtonTable() {
    return kButtons;
}

const CalibrationCommand* CommandOf(const CalibrationButton& button) {
    // Found by address, which gives the index into the resolved rows. A button built elsewhere
    // matches none and is looked up by name instead.
    for (std::size_t i = 0; i < kCount; ++i)
        if (&kButtons[i] == &button) return Commands()[i];
    return FindCalibrationCommand(button.command);
}

const CalibrationButton* ButtonOf(const CalibrationCommand& command) {
    const auto& commands = Commands();
    // Compares pointers, so a copy of a command finds no button even when its contents are equal.
    const auto it = std::find(commands.begin(), commands.end(), &command);
    return it == commands.end() ? nullptr : &kButtons[it - commands.begin()];
}

const CalibrationCommand* FindCalibrationButton(Page page, int id) {
    for (const CalibrationButton& b : kButtons)
        if (b.page == page && b.button == id) return CommandOf(b);
    return nullptr;
}

std::vector<int> ReadingBoxes(Page page) {
    std::vector<int> boxes;
    for (const CalibrationButton& b : kButtons) {
        if (b.page != page) continue;
        for (const int box : b.boxes)
            if (box != 0) boxes.push_back(box);
    }
    // Sorting must come first, as std::unique drops only neighbouring duplicates. On the joystick
    // page five buttons push Value1 and Value2 each, and the ten ids shrink to one of each.
    std::sort(boxes.begin(), boxes.end());
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
    return boxes;
}

std::uintptr_t CommandRow(const CalibrationCommand& command) {
    // The difference is meaningful only for an element of CalibrationCommands() itself.
    return static_cast<std::uintptr_t>(&command - CalibrationCommands().data());
}

const CalibrationCommand* CommandAtRow(std::uintptr_t row) {
    const std::span<const CalibrationCommand> rows = CalibrationCommands();
    // The row is unsigned, so this one bound is enough: a negative number cast to it becomes huge
    // and gives null.
    return row < rows.size() ? &rows[row] : nullptr;
}

}  // namespace gimbal
