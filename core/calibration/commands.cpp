#include "core/calibration/commands.h"

#include <algorithm>

#include "core/link/frame.h"

namespace gimbal {
namespace {

using D = ReplyData;
using S = StringId;
constexpr Page kAtt = Page::Setting;
constexpr Page kJoy = Page::CalibrBotton;
constexpr std::array<int, 3> kNoBoxes{};
constexpr std::array<int, 3> kGyroBoxes{idc::GyroX, idc::GyroY, idc::GyroZ};
constexpr std::array<int, 3> kAccBoxes{idc::AccX, idc::AccY, idc::AccZ};
constexpr std::array<int, 3> kJoyBoxes{idc::Value1, idc::Value2, 0};
constexpr ReadingRange kNoRange{};
constexpr ReadingRange kCentre{1700, 2300};
constexpr ReadingRange kLow{0, 600};
constexpr ReadingRange kHigh{3700, 4100};

// clang-format off
//  name               board      code                 parameter      len echo  data          at  n  boxes       ok   other pend fail page  button          tab           position  step range
const CalibrationCommand kCommands[] = {
    {"read-version",    kBoardId3, CMD_READ_VERSION,    {},            10, false, D::versions, 6, 0, kNoBoxes,   S::versions, S::none, 0, S::none, kAtt, idc::ReadVer,   kAttitudeTab, {},       0, kNoRange},
    {"joystick-up",     kBoardId3, CMD_JOYSTICK_UP,     {},            8,  false, D::joystick, 6, 1, kJoyBoxes,  S::up_success, S::none, 0, S::none, kJoy, idc::Up,        kJoystickTab, "up",     3, kLow},
    {"joystick-down",   kBoardId3, CMD_JOYSTICK_DOWN,   {},            8,  false, D::joystick, 6, 1, kJoyBoxes,  S::down_success, S::none, 0, S::none, kJoy, idc::Down,      kJoystickTab, "down",   4, kHigh},
    {"joystick-middle", kBoardId3, CMD_JOYSTICK_MIDDLE, {},            10, false, D::joystick, 6, 2, kJoyBoxes,  S::middle_success, S::none, 0, S::none, kJoy, idc::Middle,    kJoystickTab, "middle", 2, kCentre},
    {"joystick-left",   kBoardId3, CMD_JOYSTICK_LEFT,   {},            8,  false, D::joystick, 6, 1, kJoyBoxes,  S::left_success, S::none, 0, S::none, kJoy, idc::Left,      kJoystickTab, "left",   5, kLow},
    {"joystick-right",  kBoardId3, CMD_JOYSTICK_RIGHT,  {},            8,  false, D::joystick, 6, 1, kJoyBoxes,  S::right_success, S::none, 0, S::none, kJoy, idc::Right,     kJoystickTab, "right",  6, kHigh},
    {"init-gyro",       kBoardId1, CMD_INIT_GYRO,       {},            12, false, D::gyro,     6, 3, kGyroBoxes, S::init_gyro_success, S::none, 1, S::init_gyro_fail, kAtt, idc::InitGyro,  kAttitudeTab, {},       0, kNoRange},
    {"calibrate-acc",   kBoardId1, CMD_ACC,             kAccCalibrate, 13, true,  D::acc,      7, 3, kAccBoxes,  S::calibr_acc_success, S::none, 2, S::calibr_acc_fail, kAtt, idc::CalibrAcc, kAttitudeTab, {},       0, kNoRange},
    {"read-acc",        kBoardId1, CMD_ACC,             kAccRead,      13, true,  D::acc,      7, 3, kAccBoxes,  S::read_acc_success, S::none, 0, S::none, kAtt, idc::ReadAcc,   kAttitudeTab, {},       0, kNoRange},
    {"reset-params",    kBoardId1, CMD_RESET_PARAMS,    1,             6,  false, D::none,     6, 0, kNoBoxes,   S::reset_para_success, S::none, 0, S::none, kAtt, idc::ResetPara, kAttitudeTab, {},       0, kNoRange},
    {"save-all",        kBoardAll, CMD_SAVE_ALL,        {},            6,  false, D::none,     6, 0, kNoBoxes,   S::save_all_success, S::joystick_saved, 0, S::none, kAtt, idc::SaveAll,   kAttitudeTab, {},       0, kNoRange},
    {"joystick-save",   kBoardId3, CMD_SAVE_JOYSTICK,   {},            6,  false, D::none,     6, 0, kNoBoxes,   S::joystick_saved, S::none, 0, S::none, kJoy, idc::Save,      kJoystickTab, {},       7, kNoRange},
};
// clang-format on

template <typename Pred>
const CalibrationCommand* FindRow(Pred pred) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands), pred);
    return it == std::end(kCommands) ? nullptr : it;
}

struct Steps {
    std::array<const CalibrationCommand*, std::size(kCommands)> rows{};
    std::size_t count = 0;
};

Steps SortJoystickSteps() {
    Steps steps;
    for (const CalibrationCommand& c : kCommands)
        if (c.page == kJoy && c.help_step != 0) steps.rows[steps.count++] = &c;
    std::sort(steps.rows.begin(), steps.rows.begin() + static_cast<std::ptrdiff_t>(steps.count),
              [](const auto* a, const auto* b) { return a->help_step < b->help_step; });
    return steps;
}

}  // namespace

std::span<const CalibrationCommand> CalibrationCommands() {
    return kCommands;
}

const CalibrationCommand* FindCalibrationCommand(std::string_view name) {
    return FindRow([&](const CalibrationCommand& c) { return c.name == name; });
}

const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter) {
    return FindRow([&](const CalibrationCommand& c) {
        return c.code == code && (!c.echoes_parameter || c.parameter == parameter);
    });
}

const CalibrationCommand* FindCalibrationButton(Page page, int id) {
    return FindRow([&](const CalibrationCommand& c) { return c.page == page && c.button == id; });
}

const CalibrationCommand* ReplyLayout(std::uint8_t code) {
    return FindRow([&](const CalibrationCommand& c) { return c.code == code; });
}

std::span<const CalibrationCommand* const> JoystickSteps() {
    static const Steps steps = SortJoystickSteps();
    return {steps.rows.data(), steps.count};
}

int RequestLength(const CalibrationCommand& command) {
    return frame::kPayloadOffset + 2 + (command.parameter ? 1 : 0);
}

int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter) {
    int index = frame::kPayloadOffset;
    send_buf[index++] = board;
    send_buf[index++] = code;
    if (parameter) send_buf[index++] = *parameter;
    return index;
}

int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], const CalibrationCommand& command) {
    return BuildCommandPayload(send_buf, command.board, command.code, command.parameter);
}

}  // namespace gimbal
