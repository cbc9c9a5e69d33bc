// The reply decoder behind the session: every code of the reply table, the
// codes it ignores and replies too short for their fields, as one table of
// frames and what the session tells of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/calibration_procedure.h"
#include "core/link/frame.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using testing::SessionBench;
using Bytes = std::vector<std::uint8_t>;

struct ReplyCase {
    const char* what;
    Bytes frame;
    bool decoded;
    std::vector<int> readings;  // in frame order
    const char* status;         // the status text of the page that owns the command
    bool ends_wait;             // a timed request's wait ends
    Language language = Language::English;
};

// clang-format off
const ReplyCase kReplies[] = {
    {"gyro", {0xAA, 0x55, 0x0C, 0x00, 0x01, 0x40, 0xF6, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x45, 0xFF},
     true, {-10, 3, 0}, "Initialize Gyro success", true},
    {"gyro at the ends of the range", frame::Encode({0x01, 0x40, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}),
     true, {-1000, 32767, -32768}, "Initialize Gyro success", true},
    {"acc calibrated", frame::Encode({0x01, 0x41, 0x00, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}),
     true, {4, -12, 1000}, "Calibration Acc success", true},
    {"acc read", frame::Encode({0x01, 0x41, 0x01, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}),
     true, {4, -12, 1000}, "Read Acc success", false},
    {"acc, unknown sub-command", frame::Encode({0x01, 0x41, 0x02, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}),
     true, {1, 2, 3}, "", false},
    {"versions", frame::Encode({0x03, 0x34, 5, 1, 20, 2}),
     true, {}, "\nHardware Ver.:1.005   \nFirmware Ver.:2.020", false},
    {"versions, largest thousandths", frame::Encode({0x03, 0x34, 255, 255, 0, 0}),
     true, {}, "\nHardware Ver.:255.255   \nFirmware Ver.:0.000", false},
    {"versions in Chinese", frame::Encode({0x03, 0x34, 5, 1, 20, 2}),
     true, {}, "\n硬件版本：1.005\n软件版本：2.020", false, Language::Chinese},
    {"joystick up", frame::Encode({0x03, 0x36, 0x18, 0xFC}), true, {-1000}, "Up calibrate successfully", false},
    {"joystick down", frame::Encode({0x03, 0x37, 0x6E, 0x0F}), true, {3950}, "Down calibrate successfully", false},
    {"joystick middle", frame::Encode({0x03, 0x38, 0x00, 0x08, 0xC6, 0x07}),
     true, {2048, 1990}, "Middle calibrate successfully", false},
    {"joystick left", frame::Encode({0x03, 0x39, 0x5F, 0x00}), true, {95}, "Left calibrate successfully", false},
    {"joystick right", frame::Encode({0x03, 0x3A, 0x96, 0x0F}), true, {3990}, "Right calibrate successfully", false},
    {"joystick right in Chinese", frame::Encode({0x03, 0x3A, 0x96, 0x0F}),
     true, {3990}, "校准五向键 右 成功", false, Language::Chinese},
    {"reset", frame::Encode({0x01, 0x42}), true, {}, "Reset Parameters success", false},
    {"save all", frame::Encode({0x00, 0xF1}), true, {}, "Save All success", false},
    {"save joystick", frame::Encode({0x03, 0xF4}), true, {}, "Save joystick value successfully", false},
    // Codes outside the table change nothing.
    {"0x35", frame::Encode({0x03, 0x35, 1, 2, 3, 4, 5, 6, 7, 8, 9}), false, {}, "", false},
    {"0x43", frame::Encode({0x01, 0x43, 1, 2, 3, 4, 5, 6, 7, 8, 9}), false, {}, "", false},
    {"upgrade request 0xE3", frame::Encode({0x03, 0xE3, 0x07, 0x00}), false, {}, "", false},
    // Replies whose length does not cover their fields are ignored whole.
    {"gyro without Z", frame::Encode({0x01, 0x40, 0xF6, 0xFF, 0x03, 0x00}), false, {}, "", false},
    {"acc without Z", frame::Encode({0x01, 0x41, 0x00, 0x04, 0x00, 0xF4, 0xFF, 0xE8}), false, {}, "", false},
    {"acc without sub-command", frame::Encode({0x01, 0x41}), false, {}, "", false},
    {"versions cut short", frame::Encode({0x03, 0x34, 5, 1, 20}), false, {}, "", false},
    {"middle with one value", frame::Encode({0x03, 0x38, 0x00, 0x08}), false, {}, "", false},
    {"up without its value", frame::Encode({0x03, 0x36, 0x18}), false, {}, "", false},
    // L = 5: offset 5 is the checksum (here 0x42), not a command code.
    {"no code inside the frame", {0xAA, 0x55, 0x05, 0x00, 0x3D, 0x42, 0xFF}, false, {}, "", false},
};
// clang-format on

TEST(CalibrationReply, DecodesByTheReplyTable) {
    for (const ReplyCase& reply : kReplies) {
        SCOPED_TRACE(reply.what);
        SessionBench bench;
        bench.session.SetReplyRoute(ReplyRoute::calibration);
        bench.session.Calibrate(*FindCalibrationCommand("init-gyro"));  // a timed request waits
        ASSERT_TRUE(bench.timers.IsRunning(TIMER_CALIBRATION));

        // The frame alone in its buffer: reading past it is a fault the
        // sanitizer builds catch.
        const Bytes frame = reply.frame;
        testing::RecordingListener listener;
        bench.session.AddListener(&listener);
        bench.session.OnFrame(frame.data());
        bench.session.RemoveListener(&listener);

        EXPECT_EQ(bench.timers.IsRunning(TIMER_CALIBRATION), !reply.ends_wait);
        EXPECT_EQ(bench.session.calibration().waiting(), !reply.ends_wait);
        EXPECT_TRUE(bench.port().written.empty());
        EXPECT_TRUE(listener.calibration_failures.empty());
        if (!reply.decoded) {
            EXPECT_TRUE(listener.replies.empty());
            continue;
        }
        ASSERT_EQ(listener.replies.size(), 1u);
        const CalibrationReply& typed = listener.replies[0];
        EXPECT_EQ(typed.code, frame[5]);
        EXPECT_EQ(typed.board, frame[4]);
        EXPECT_EQ(
            std::vector<int>(typed.readings.begin(), typed.readings.begin() + typed.reading_count),
            reply.readings);
        const CalibrationCommand* row = FindCalibrationCommand(typed.code, typed.sub_command);
        EXPECT_EQ(typed.status_string, row != nullptr ? row->status_string : StringId::none);
        EXPECT_EQ(CalibrationStatusText(typed, reply.language), reply.status);
    }
}

}  // namespace
}  // namespace gimbal
