#pragma once
// What an upgrade or a calibration command ended with, and the facts the
// device layer reports along the way.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/res/string_table.h"

namespace gimbal {

// The upgrade's state. The numbers are fixed: the web page's state events
// carry them.
enum class UpgradeState : int {
    idle = 0,
    handshake = 1,
    transfer = 2,
    relay = 3,
    failed = 9,
    complete = 10,
};

enum class UpgradeOutcome {
    complete,          // every board finished
    refused,           // the start command was answered with 1 or 2 (argument)
    no_answer,         // timer 5: no answer to the start command within 5 s
    watchdog,          // 21 s without progress (state: the state it fired in)
    erase_failure,     // 0xE7 with 1 (board)
    device_lost,       // the device went away (cable pulled, far end closed; reason)
    port_failed,       // the port could not be opened (reason)
    no_file,           // Download with no file chosen
    file_unreadable,   // the file could not be read (reason)
    illegal_file,      // not a firmware file of the tool (StringId::illegal_file)
    too_many_packets,  // an image needs more than 255 data packets (StringId::file_too_large)
    write_failed,      // a frame could not be handed over whole (error or write time-out; reason)
    no_progress,  // the gimbal kept answering for timing::kNoProgressLimit without progress (state)
};

struct UpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::complete;
    int argument = 0;                         // refused: the start reply's argument
    UpgradeState state = UpgradeState::idle;  // watchdog, no_progress: the state it ended in
    int board = 0;                            // erase_failure: 1, 2 or 3
    // file_unreadable, port_failed, write_failed, device_lost: the system's words
    std::string reason;
};

// A short English name of an outcome ("complete", "refused", ...), for
// events and traces; never shown in the window (core/ops/outcome_table.h).
std::string_view OutcomeName(UpgradeOutcome outcome);

struct UpgradeProgress {
    int board = 3;         // the board being served or reported: 3, 2 or 1
    int packets_done = 0;  // m_packetsDone of that board
    int position = 0;      // the progress bar's position
    int upper = 0;         // the progress bar's upper end
};

// A decoded calibration reply.
struct CalibrationReply {
    std::uint8_t board = 0;
    std::uint8_t code = 0;
    std::optional<std::uint8_t> sub_command;  // CMD_ACC: 0 calibrate, 1 read
    std::array<int, 3> readings{};            // signed 16-bit values, as many as reading_count
    int reading_count = 0;
    StringId status_string = StringId::none;  // shown in the status line
    double hardware_version = 0;              // CMD_READ_VERSION only
    double firmware_version = 0;
};

// How a calibration command ended.
enum class CalibrationOutcome {
    reply,     // the reply with the command's code was decoded
    no_reply,  // a timed request's ten ticks passed (its fail_string), or the caller's wait ended
    device_lost,  // the device went away while the command waited
    port_closed,  // the port was not open ("请先打开串口!")
};

}  // namespace gimbal
