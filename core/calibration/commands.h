#pragma once
// The calibration and parameter command set: one row per button of the
// attitude and joystick pages, carrying everything about the command that
// any part of the tool needs: the request's payload, the reply's length and
// layout, the status texts, the button and, for the joystick, the position.
// The pages, the reply decoder, gimbalctl and the simulated gimbal all read
// it from here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/dialog/messages.h"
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

// The tab index of the page that owns a button (m_currentTab while it is shown).
inline constexpr int kAttitudeTab = 1;
inline constexpr int kJoystickTab = 2;

// What the data fields of a reply hold.
enum class ReplyData {
    none,      // a bare confirmation
    versions,  // hardware then firmware version, each a thousandths byte and a whole byte
    gyro,      // gyro X, Y, Z
    acc,       // acc X, Y, Z, behind the echoed sub-command
    joystick,  // the joystick value(s) measured at the position
};

struct ReadingRange {
    int low = 0;  // inclusive
    int high = 0;
};

struct CalibrationCommand {
    std::string_view name;  // gimbalctl's name for it

    // The request's payload: board id, command code, parameter byte.
    std::uint8_t board;
    std::uint8_t code;
    std::optional<std::uint8_t> parameter;

    // The reply. Rows of one code share its length and layout.
    int reply_length;       // the least length field that covers every field of the reply
    bool echoes_parameter;  // the reply carries the parameter at offset 6 (CMD_ACC's sub-command)
    ReplyData data;
    int first_reading;          // frame offset of the first signed 16-bit reading
    int reading_count;          // readings the reply carries
    std::array<int, 3> boxes;   // the edit boxes on `page` that show them
    StringId status_string;     // shown in `page`'s status line on the reply; none: nothing
    StringId other_tab_status;  // shown on the other calibration page instead while its
                                // tab is selected; none: the reply always answers on `page`
    int pending;                // a timed request's m_pendingCalibration (1, 2); 0 untimed
    StringId fail_string;       // a timed request's text when its ten ticks pass

    // The button.
    Page page;   // Page::Setting or Page::CalibrBotton
    int button;  // control id on that page
    int tab;     // kAttitudeTab or kJoystickTab

    // The joystick: the position the stick is held in, the help text's step
    // that asks for it and the range a good reading lies in.
    std::string_view position;  // "middle", "up", ...; empty for other commands
    int help_step;              // 0 for commands the help text does not name
    ReadingRange expected;
};

// All twelve, in the order of the command table.
std::span<const CalibrationCommand> CalibrationCommands();
// The command named `name` (e.g. "read-version"), or null.
const CalibrationCommand* FindCalibrationCommand(std::string_view name);
// The row of code `code` (and parameter, for CMD_ACC), or null.
const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter);
// The button `id` of calibration page `page`, or null.
const CalibrationCommand* FindCalibrationButton(Page page, int id);
// The first row of code `code`: the reply's length and layout; null for codes
// outside the command set.
const CalibrationCommand* ReplyLayout(std::uint8_t code);
// The joystick rows (the five positions and Save) in the help text's order.
std::span<const CalibrationCommand* const> JoystickSteps();

// The length field of a request for `command`: the payload and four.
int RequestLength(const CalibrationCommand& command);

// Writes a command's payload into send_buf from byte 4 on, as the page
// buttons do, and returns the write index after it (6 or 7).
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter);
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], const CalibrationCommand& command);

}  // namespace gimbal
