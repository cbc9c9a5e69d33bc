#pragma once
// The calibration and parameter command set as the device knows it: its
// name and label, the calibration it belongs to, the request's payload, the
// reply's length and layout, the texts of its outcome and, for the joystick,
// the position. gimbalctl, the reply decoder, the simulated gimbal and the web
// page read it from here; the dialog's buttons each name one row
// (core/dialog/calibration_buttons.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/res/string_table.h"

namespace gimbal {

inline constexpr std::uint8_t CMD_READ_VERSION = 0x34;
inline constexpr std::uint8_t CMD_JOYSTICK_UP = 0x36;
inline constexpr std::uint8_t CMD_JOYSTICK_DOWN = 0x37;
inline constexpr std::uint8_t CMD_JOYSTICK_MIDDLE = 0x38;
inline constexpr std::uint8_t CMD_JOYSTICK_LEFT = 0x39;
inline constexpr std::uint8_t CMD_JOYSTICK_RIGHT = 0x3A;
inline constexpr std::uint8_t CMD_INIT_GYRO = 0x40;
inline constexpr std::uint8_t CMD_ACC = 0x41;
inline constexpr std::uint8_t CMD_RESET_PARAMS = 0x42;
inline constexpr std::uint8_t CMD_SAVE_ALL = 0xF1;
inline constexpr std::uint8_t CMD_SAVE_JOYSTICK = 0xF4;

// Sub-commands of CMD_ACC, echoed in its reply.
inline constexpr std::uint8_t kAccCalibrate = 0;
inline constexpr std::uint8_t kAccRead = 1;

inline constexpr std::uint8_t kBoardAll = 0;  // the gimbal as a whole (Save All)
inline constexpr std::uint8_t kBoardId1 = 1;  // sensors
inline constexpr std::uint8_t kBoardId3 = 3;  // joystick, versions

// A page's command buffer: 4 bytes of frame head, the payload, checksum and trailer.
inline constexpr int kSendBufSize = 20;

// What the data fields of a reply hold.
enum class ReplyData {
    none,      // a bare confirmation
    versions,  // hardware then firmware version, each a thousandths byte and a whole byte
    gyro,      // gyro X, Y, Z
    acc,       // acc X, Y, Z, behind the echoed sub-command
    joystick,  // the joystick value(s) measured at the position
};

// The calibration a command belongs to: the attitude's (its sensors, the
// parameters, the gimbal's versions and Save All) or the joystick's. Every
// front end shows a group's commands together.
enum class CalibrationGroup { attitude, joystick };

struct ReadingRange {
    int low = 0;  // inclusive
    int high = 0;
};

struct CalibrationCommand {
    std::string_view name;  // gimbalctl's name for it
    StringId label;         // its text on a button, in the language shown
    CalibrationGroup group;

    // The request's payload: board id, command code, parameter byte.
    std::uint8_t board;
    std::uint8_t code;
    std::optional<std::uint8_t> parameter;

    // The reply. Rows of one code share its length and layout.
    int reply_length;       // the least length field that covers every field of the reply
    bool echoes_parameter;  // the reply carries the parameter at offset 6 (CMD_ACC's sub-command)
    ReplyData data;
    int first_reading;       // frame offset of the first signed 16-bit reading
    int reading_count;       // readings the reply carries
    StringId status_string;  // the reply's text; none: nothing
    int pending;             // a timed request's m_pendingCalibration (1, 2); 0 untimed
    StringId fail_string;    // a timed request's text when its ten ticks pass

    // The joystick: the position the stick is held in and the range a good
    // reading lies in.
    std::string_view position;  // "middle", "up", ...; empty for other commands
    ReadingRange expected;
};

// Every row, in the order of the command table.
std::span<const CalibrationCommand> CalibrationCommands();
// The command named `name` (e.g. "read-version"), or null.
const CalibrationCommand* FindCalibrationCommand(std::string_view name);
// The row of code `code` (and parameter, for CMD_ACC), or null.
const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter);
// The first row of code `code`: the reply's length and layout; null for codes
// outside the command set.
const CalibrationCommand* ReplyLayout(std::uint8_t code);

// The length field of a request for `command`: the payload and four.
int RequestLength(const CalibrationCommand& command);

// Writes a command's payload into send_buf from byte 4 on, as the page
// buttons do, and returns the write index after it (6 or 7).
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter);
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], const CalibrationCommand& command);

}  // namespace gimbal
