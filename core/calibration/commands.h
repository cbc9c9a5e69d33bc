#pragma once
// The calibration and parameter command set: one row per button of the
// attitude and joystick pages. The pages, gimbalctl and the simulated gimbal
// all read it from here.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/shell/messages.h"

namespace gimbal {

class MainWindowCore;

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

struct CalibrationCommand {
    std::string_view name;  // gimbalctl's name for it
    std::uint8_t board;
    std::uint8_t code;
    std::optional<std::uint8_t> parameter;
    Page page;                        // Page::Setting or Page::CalibrBotton
    int button;                       // control id on that page
    int tab;                          // kAttitudeTab or kJoystickTab
    void (MainWindowCore::*click)();  // the page's button handler
};

// All twelve, in the order of the command table.
std::span<const CalibrationCommand> CalibrationCommands();
// The command named `name` (e.g. "read-version"), or null.
const CalibrationCommand* FindCalibrationCommand(std::string_view name);
// The row of code `code` (and parameter, for CMD_ACC), or null.
const CalibrationCommand* FindCalibrationCommand(std::uint8_t code,
                                                 std::optional<std::uint8_t> parameter);

// Writes a command's payload into send_buf from byte 4 on, as the page
// buttons do, and returns the write index after it (6 or 7).
int BuildCommandPayload(std::uint8_t (&send_buf)[kSendBufSize], std::uint8_t board,
                        std::uint8_t code, std::optional<std::uint8_t> parameter);

}  // namespace gimbal
