#include "core/calibration/commands.h"

#include <algorithm>

#include "core/link/frame.h"
#include "core/shell/main_window_core.h"

namespace gimbal {
namespace {

using M = MainWindowCore;
constexpr Page kAtt = Page::Setting;
constexpr Page kJoy = Page::CalibrBotton;

// clang-format off
const CalibrationCommand kCommands[] = {
    {"read-version",    kBoardId3, CMD_READ_VERSION,    {},            kAtt, idc::ReadVer,   kAttitudeTab, &M::OnBnClickedReadVer},
    {"joystick-up",     kBoardId3, CMD_JOYSTICK_UP,     {},            kJoy, idc::Up,        kJoystickTab, &M::OnBnClickedUp},
    {"joystick-down",   kBoardId3, CMD_JOYSTICK_DOWN,   {},            kJoy, idc::Down,      kJoystickTab, &M::OnBnClickedDown},
    {"joystick-middle", kBoardId3, CMD_JOYSTICK_MIDDLE, {},            kJoy, idc::Middle,    kJoystickTab, &M::OnBnClickedMiddle},
    {"joystick-left",   kBoardId3, CMD_JOYSTICK_LEFT,   {},            kJoy, idc::Left,      kJoystickTab, &M::OnBnClickedLeft},
    {"joystick-right",  kBoardId3, CMD_JOYSTICK_RIGHT,  {},            kJoy, idc::Right,     kJoystickTab, &M::OnBnClickedRight},
    {"init-gyro",       kBoardId1, CMD_INIT_GYRO,       {},            kAtt, idc::InitGyro,  kAttitudeTab, &M::OnBnClickedInitGyro},
    {"calibrate-acc",   kBoardId1, CMD_ACC,             kAccCalibrate, kAtt, idc::CalibrAcc, kAttitudeTab, &M::OnBnClickedCalibrAcc},
    {"read-acc",        kBoardId1, CMD_ACC,             kAccRead,      kAtt, idc::ReadAcc,   kAttitudeTab, &M::OnBnClickedReadAcc},
    {"reset-params",    kBoardId1, CMD_RESET_PARAMS,    1,             kAtt, idc::ResetPara, kAttitudeTab, &M::OnBnClickedResetPara},
    {"save-all",        kBoardAll, CMD_SAVE_ALL,        {},            kAtt, idc::SaveAll,   kAttitudeTab, &M::OnBnClickedSaveAll},
    {"joystick-save",   kBoardId3, CMD_SAVE_JOYSTICK,   {},            kJoy, idc::Save,      kJoystickTab, &M::OnBnClickedSave},
};
// clang-format on

}  // namespace

std::span<const CalibrationCommand> CalibrationCommands() {
    return kCommands;
}

const CalibrationCommand* FindCalibrationCommand(std::string_view name) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const CalibrationCommand& c) { return c.name == name; });
    return it == std::end(kCommands) ? nullptr : it;
}

const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands), [&](const auto& c) {
        return c.code == code && (code != CMD_ACC || c.parameter == parameter);
    });
    return it == std::end(kCommands) ? nullptr : it;
}

int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter) {
    int index = frame::kPayloadOffset;
    send_buf[index++] = board;
    send_buf[index++] = code;
    if (parameter) send_buf[index++] = *parameter;
    return index;
}

}  // namespace gimbal
