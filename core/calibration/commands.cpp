/*
 * Holds the calibration commands as one constant table, from which requests are built and replies
 * are recognised. On the way out, a row's board, code and optional parameter become payload bytes
 * for CalibrationProcedure::Send. On the way back, DecodeCalibrationReply first takes the layout
 * by code, then the row by code and echoed parameter. Lookups return pointers into the table,
 * which stay valid for the whole run, so the procedure can keep one while it waits. The first
 * matching row wins, so row order matters wherever two rows share a code.
 */
#include "core/calibration/commands.h"

#include <algorithm>

#include "core/link/frame.h"

namespace gimbal {
namespace {

using D = ReplyData;
using S = StringId;
using G = CalibrationGroup;
constexpr ReadingRange kNoRange{};
constexpr ReadingRange kCentre{1700, 2300};
// Up and left share this range, while down and right share kHigh.
constexpr ReadingRange kLow{0, 600};
constexpr ReadingRange kHigh{3700, 4100};

// clang-format off
//  name               label                group board      code                 parameter      len echo  data          at  n  ok   pend fail position  range
const CalibrationCommand kCommands[] = {
    {"read-version",    S::read_ver,   G::attitude, kBoardId3, CMD_READ_VERSION,    {},            10, false, D::versions, 6, 0, S::versions, 0, S::none,   {},       kNoRange},
    {"joystick-up",     S::up,         G::joystick, kBoardId3, CMD_JOYSTICK_UP,     {},            8,  false, D::joystick, 6, 1, S::up_success, 0, S::none,   "up",     kLow},
    {"joystick-down",   S::down,       G::joystick, kBoardId3, CMD_JOYSTICK_DOWN,   {},            8,  false, D::joystick, 6, 1, S::down_success, 0, S::none,   "down",   kHigh},
    {"joystick-middle", S::middle,     G::joystick, kBoardId3, CMD_JOYSTICK_MIDDLE, {},            10, false, D::joystick, 6, 2, S::middle_success, 0, S::none,   "middle", kCentre},
    {"joystick-left",   S::left,       G::joystick, kBoardId3, CMD_JOYSTICK_LEFT,   {},            8,  false, D::joystick, 6, 1, S::left_success, 0, S::none,   "left",   kLow},
    {"joystick-right",  S::right,      G::joystick, kBoardId3, CMD_JOYSTICK_RIGHT,  {},            8,  false, D::joystick, 6, 1, S::right_success, 0, S::none,   "right",  kHigh},
    {"init-gyro",       S::init_gyro,  G::attitude, kBoardId1, CMD_INIT_GYRO,       {},            12, false, D::gyro,     6, 3, S::init_gyro_success, 1, S::init_gyro_fail, {},       kNoRange},
    {"calibrate-acc",   S::calibr_acc, G::attitude, kBoardId1, CMD_ACC,             kAccCalibrate, 13, true,  D::acc,      7, 3, S::calibr_acc_success, 2, S::calibr_acc_fail, {},       kNoRange},
    {"read-acc",        S::read_acc,   G::attitude, kBoardId1, CMD_ACC,             kAccRead,      13, true,  D::acc,      7, 3, S::read_acc_success, 0, S::none,   {},       kNoRange},
    {"reset-params",    S::reset_para, G::attitude, kBoardId1, CMD_RESET_PARAMS,    1,             6,  false, D::none,     6, 0, S::reset_para_success, 0, S::none,   {},       kNoRange},
    {"save-all",        S::save_all,   G::attitude, kBoardAll, CMD_SAVE_ALL,        {},            6,  false, D::none,     6, 0, S::save_all_success, 0, S::none,   {},       kNoRange},
    {"joystick-save",   S::save,       G::joystick, kBoardId3, CMD_SAVE_JOYSTICK,   {},            6,  false, D::none,     6, 0, S::joystick_saved, 0, S::none,   {},       kNoRange},
};
// clang-format on

template <typename Pred>
const CalibrationCommand* FindRow(Pred pred) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands), pred);
    // No match becomes a null pointer, which callers must test before use.
    return it == std::end(kCommands) ? nullptr : it;
}

}  // namespace

std::span<const CalibrationCommand> CalibrationCommands() {
    return kCommands;
}

// The match is exact and case-sensitive.
const CalibrationCommand* FindCalibrationCommand(std::string_view name) {
    return FindRow([&](const CalibrationCommand& c) { return c.name == name; });
}

const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter) {
    // The parameter counts only for rows whose reply echoes it. CMD_ACC with kAccRead passes over
    // calibrate-acc and finds read-acc, while reset-params matches by code alone although its
    // request carries a 1.
    return FindRow([&](const CalibrationCommand& c) {
        return c.code == code && (!c.echoes_parameter || c.parameter == parameter);
    });
}

// Tells how to read a reply, not which command it answers: for CMD_ACC it returns the
// calibrate-acc row even when read-acc was sent. That works because both rows have length 13 and
// three two-byte readings from offset 7; keep them alike.
const CalibrationCommand* ReplyLayout(std::uint8_t code) {
    return FindRow([&](const CalibrationCommand& c) { return c.code == code; });
}

// Equals the index BuildCommandPayload returns for the same row: with the payload at offset 4, 6
// without a parameter and 7 with one.
int RequestLength(const CalibrationCommand& command) {
    return frame::kPayloadOffset + 2 + (command.parameter ? 1 : 0);
}

// Returns the index just past the last byte written, counted from the start of the buffer; Send
// subtracts kPayloadOffset to get the payload length. The bytes before that offset are left
// untouched.
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter) {
    int index = frame::kPayloadOffset;
    send_buf[index++] = board;
    send_buf[index++] = code;
    // Tests presence, not value, so a parameter of 0 is still written.
    if (parameter) send_buf[index++] = *parameter;
    return index;
}

int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], const CalibrationCommand& command) {
    return BuildCommandPayload(send_buf, command.board, command.code, command.parameter);
}

}  // namespace gimbal
