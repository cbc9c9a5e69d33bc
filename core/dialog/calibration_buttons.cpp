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
constexpr std::array<int, 3> kJoyBoxes{idc::Value1, idc::Value2, 0};

// clang-format off
//  command            page  button          tab           label boxes       other
constexpr CalibrationButton kButtons[] = {
    {"init-gyro",       kAtt, idc::InitGyro,  kAttitudeTab, 130, kGyroBoxes, 0},
    {"calibrate-acc",   kAtt, idc::CalibrAcc, kAttitudeTab, 131, kAccBoxes,  0},
    {"read-acc",        kAtt, idc::ReadAcc,   kAttitudeTab, 132, kAccBoxes,  0},
    {"reset-params",    kAtt, idc::ResetPara, kAttitudeTab, 133, kNoBoxes,   0},
    {"read-version",    kAtt, idc::ReadVer,   kAttitudeTab, 135, kNoBoxes,   0},
    {"save-all",        kAtt, idc::SaveAll,   kAttitudeTab, 134, kNoBoxes,   165},
    {"joystick-up",     kJoy, idc::Up,        kJoystickTab, 150, kJoyBoxes,  0},
    {"joystick-left",   kJoy, idc::Left,      kJoystickTab, 152, kJoyBoxes,  0},
    {"joystick-middle", kJoy, idc::Middle,    kJoystickTab, 154, kJoyBoxes,  0},
    {"joystick-right",  kJoy, idc::Right,     kJoystickTab, 153, kJoyBoxes,  0},
    {"joystick-down",   kJoy, idc::Down,      kJoystickTab, 151, kJoyBoxes,  0},
    {"joystick-save",   kJoy, idc::Save,      kJoystickTab, 155, kNoBoxes,   0},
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
    for (std::size_t i = 0; i < kCount; ++i)
        if (&kButtons[i] == &button) return Commands()[i];
    return FindCalibrationCommand(button.command);
}

const CalibrationButton* ButtonOf(const CalibrationCommand& command) {
    const auto& commands = Commands();
    const auto it = std::find(commands.begin(), commands.end(), &command);
    return it == commands.end() ? nullptr : &kButtons[it - commands.begin()];
}

const CalibrationCommand* FindCalibrationButton(Page page, int id) {
    for (const CalibrationButton& b : kButtons)
        if (b.page == page && b.button == id) return CommandOf(b);
    return nullptr;
}

}  // namespace gimbal
