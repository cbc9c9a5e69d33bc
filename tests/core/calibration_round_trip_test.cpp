// The simulated gimbal's calibration answers through the window's presenter:
// every button round trip shows the readings the responder was given.
#include <chrono>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/calibration_procedure.h"
#include "core/calibration/commands.h"
#include "core/dialog/calibration_buttons.h"
#include "core/link/frame.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/calibration_listener.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::CalibrationEndpoint;
using testing::PresenterBench;

constexpr Page kAtt = Page::Setting;
constexpr Page kJoy = Page::CalibrBotton;

// What one command must leave in the window once the simulated gimbal has answered. An empty map
// in ints means that no edit box may be set at all.
struct RoundTrip {
    const char* command;
    Page status_page;
    const char* status;
    std::map<std::pair<Page, int>, int> ints;
};

// Each command runs against its own endpoint and bench, from the click through the request, the
// responder's answer and the decoder to the view, so no reading can be left over from an earlier
// command.
TEST(CalibrationResponder, EveryCommandRoundTripsItsReadings) {
    // The values within one reply differ, so swapped axes or a swapped middle pair would show.
    // Negative numbers and 32767 exercise the sign handling of the 16-bit fields.
    sim::CalibrationReadings r;
    r.gyro[0] = -10, r.gyro[1] = 3, r.gyro[2] = 7;
    r.acc[0] = -1000, r.acc[1] = 201, r.acc[2] = 0;
    r.joystick_middle[0] = 1700, r.joystick_middle[1] = 2301;
    r.joystick_up = -1, r.joystick_down = 4100, r.joystick_left = 601, r.joystick_right = 32767;
    // Index 0 is the whole part and index 1 the thousandths: 1 and 255 show as 1.255, 2 and 5 as
    // 2.005.
    r.hardware_version[0] = 1, r.hardware_version[1] = 255;
    r.firmware_version[0] = 2, r.firmware_version[1] = 5;

    // clang-format off
    const RoundTrip kTrips[] = {
        {"read-version", kAtt, "\nHardware Ver.:1.255   \nFirmware Ver.:2.005", {}},
        {"joystick-up", kJoy, "Up calibrate successfully", {{{kJoy, 1030}, -1}}},
        {"joystick-down", kJoy, "Down calibrate successfully", {{{kJoy, 1030}, 4100}}},
        {"joystick-middle", kJoy, "Middle calibrate successfully", {{{kJoy, 1030}, 1700}, {{kJoy, 1031}, 2301}}},
        {"joystick-left", kJoy, "Left calibrate successfully", {{{kJoy, 1030}, 601}}},
        {"joystick-right", kJoy, "Right calibrate successfully", {{{kJoy, 1030}, 32767}}},
        {"init-gyro", kAtt, "Initialize Gyro success", {{{kAtt, 1015}, -10}, {{kAtt, 1016}, 3}, {{kAtt, 1017}, 7}}},
        {"calibrate-acc", kAtt, "Calibration Acc success", {{{kAtt, 1012}, -1000}, {{kAtt, 1013}, 201}, {{kAtt, 1014}, 0}}},
        {"read-acc", kAtt, "Read Acc success", {{{kAtt, 1012}, -1000}, {{kAtt, 1013}, 201}, {{kAtt, 1014}, 0}}},
        {"reset-params", kAtt, "Reset Parameters success", {}},
        {"save-all", kAtt, "Save All success", {}},
        {"joystick-save", kJoy, "Save joystick value successfully", {}},
    };
    // clang-format on
    for (const RoundTrip& trip : kTrips) {
        SCOPED_TRACE(trip.command);
        const CalibrationCommand* command = FindCalibrationCommand(trip.command);
        ASSERT_NE(command, nullptr);
        CalibrationEndpoint device;
        device.responder.readings = r;
        PresenterBench bench;
        // The endpoint is attached before the port is opened, so it is there when the first
        // request is written.
        bench.Attach(device);
        bench.core->InitMainWindow();
        bench.core->OnBnClickedOpenSerial();
        // The tab has to match the command's group, because the save-all reply picks its page and
        // text by the selected tab.
        bench.core->OnTcnSelchangeTab(TabOf(command->group));
        // Only the texts are emptied. The edit boxes are compared whole below, so the steps before
        // the click must not have set one either.
        bench.view.texts.clear();
        bench.core->Click(*command);
        // The request and its answer travel on the bench's clock, so nothing is shown until it is
        // advanced.
        bench.Advance(100ms);
        EXPECT_EQ(bench.view.Text(trip.status_page, 1008), trip.status);
        EXPECT_EQ(bench.view.ints, trip.ints);
    }
}

// The command table drives both ends: the request a row's button builds gets
// the simulated gimbal's reply of exactly the row's reply length, and the
// decoder reads it as that row's answer. The same reply one byte short is
// ignored by the window and by the decoder alike.
TEST(CalibrationTable, EveryRowsRequestGetsAReplyTheDecoderAccepts) {
    for (const CalibrationCommand& command : CalibrationCommands()) {
        SCOPED_TRACE(command.name);
        // BuildCommandPayload returns the index just past the last byte it wrote, so the payload
        // is the range from kPayloadOffset up to that index.
        std::uint8_t send_buf[kSendBufSize] = {};
        const int end = BuildCommandPayload(send_buf, command);
        const auto request = frame::Encode(
            std::vector<std::uint8_t>(send_buf + frame::kPayloadOffset, send_buf + end));
        // The length field counts the bytes after the two header bytes: a command with a parameter
        // makes a 9-byte frame and declares 7, one without makes 8 bytes and declares 6.
        EXPECT_EQ(frame::DeclaredLength(request.data()), RequestLength(command));

        sim::CalibrationResponder responder;
        // The responder returns a bare payload, which has to be encoded into a frame before the
        // decoder can read it.
        const auto payload = responder.Answer(request.data(), static_cast<int>(request.size()));
        ASSERT_TRUE(payload);
        const auto reply = frame::Encode(*payload);
        EXPECT_EQ(frame::DeclaredLength(reply.data()), command.reply_length);

        const auto decoded = DecodeCalibrationReply(reply.data());
        ASSERT_TRUE(decoded);
        // Comparing addresses proves that this very row was found. Calibrate-acc and read-acc
        // share code 0x41, so matching the code alone would not tell them apart.
        EXPECT_EQ(decoded->command, &command);
        EXPECT_EQ(decoded->reply.status_string, command.status_string);
        EXPECT_EQ(decoded->reply.reading_count, command.reading_count);
        const CalibrationButton* button = ButtonOf(command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(ReplyStatusTarget(decoded->reply, decoded->command, TabOf(command.group)).page,
                  button->page);

        // The cut is made in the payload and encoded again, so length and checksum agree with the
        // shorter content and only the missing byte can cause the refusal. For a reply of just
        // board and code, such as reset, the cut removes the code itself.
        auto cut = *payload;
        cut.pop_back();
        const auto short_reply = frame::Encode(cut);
        EXPECT_FALSE(DecodeCalibrationReply(short_reply.data()));

        PresenterBench bench;
        bench.core->InitMainWindow();
        bench.core->OnTcnSelchangeTab(TabOf(command.group));
        bench.core->Click(
            *FindCalibrationCommand("init-gyro"));  // a wait that only a decoded reply could end
        testing::CalibrationListener listener;
        bench.core->AddListener(&listener);
        bench.view.texts.clear();
        bench.view.ints.clear();
        // These records are cleared after the click because the click itself disables buttons.
        // Anything recorded from here on would come from the short reply.
        bench.view.enabled.clear();
        bench.core->device().OnFrame(short_reply.data());
        EXPECT_TRUE(bench.view.texts.empty());
        EXPECT_TRUE(bench.view.ints.empty());
        EXPECT_TRUE(bench.view.enabled.empty());
        EXPECT_TRUE(bench.timers.IsRunning(TIMER_CALIBRATION));
        EXPECT_TRUE(listener.replies.empty());
        // The same bench then takes the full reply. A count of exactly one confirms both that the
        // listener was connected and that the short reply had not reached it.
        bench.core->device().OnFrame(reply.data());
        EXPECT_EQ(listener.replies.size(), 1u);
        // The listener is declared after the bench and so is destroyed first; it has to be removed
        // while it still exists.
        bench.core->RemoveListener(&listener);
    }
}

}  // namespace
}  // namespace gimbal
