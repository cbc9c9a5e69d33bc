// The calibration command set on the session: the frame each row of the
// table puts on the wire, the refusal while the port is closed, and the
// reply each request gets from the simulated gimbal, read back by the
// decoder.
#include <chrono>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/calibration_procedure.h"
#include "core/calibration/commands.h"
#include "core/link/frame.h"
#include "sim/calibration_responder.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/calibration_frames.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::CalibrationFrame;
using testing::kCalibrationFrames;
using testing::SessionBench;

const CalibrationCommand& Command(const char* name) {
    const CalibrationCommand* command = FindCalibrationCommand(name);
    EXPECT_NE(command, nullptr) << name;
    return *command;
}

TEST(CalibrationCommands, EachRowWritesItsFrame) {
    SessionBench bench;
    testing::RecordingListener listener;
    bench.session.AddListener(&listener);
    ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
    for (const CalibrationFrame& row : kCalibrationFrames) {
        SCOPED_TRACE(row.name);
        bench.port().written.clear();
        bench.session.Calibrate(Command(row.name));
        ASSERT_EQ(bench.port().written.size(), 1u);
        EXPECT_EQ(bench.port().written[0], row.frame);
    }
    EXPECT_TRUE(listener.calibration_failures.empty());
}

// gimbalctl, the simulated gimbal and the pages read the command set from
// one table: each row once, found by its name and by its code.
TEST(CalibrationTable, RowsSayWhatTheirFramesCarry) {
    ASSERT_EQ(CalibrationCommands().size(), std::size(kCalibrationFrames));
    for (const CalibrationFrame& row : kCalibrationFrames) {
        SCOPED_TRACE(row.name);
        const CalibrationCommand* command = FindCalibrationCommand(row.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->board, row.frame[4]);
        EXPECT_EQ(command->code, row.frame[5]);
        const bool has_parameter = row.frame.size() == 9;
        ASSERT_EQ(command->parameter.has_value(), has_parameter);
        if (has_parameter) {
            EXPECT_EQ(*command->parameter, row.frame[6]);
        }
        EXPECT_EQ(FindCalibrationCommand(command->code, command->parameter), command);
    }
    EXPECT_EQ(FindCalibrationCommand("joystick"), nullptr);
}

// Rows of one code describe one reply; the timed rows name their failure
// text.
TEST(CalibrationTable, RowsOfACodeShareTheReplyLayout) {
    for (const CalibrationCommand& command : CalibrationCommands()) {
        SCOPED_TRACE(command.name);
        const CalibrationCommand* layout = ReplyLayout(command.code);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(command.reply_length, layout->reply_length);
        EXPECT_EQ(command.first_reading, layout->first_reading);
        EXPECT_EQ(command.reading_count, layout->reading_count);
        EXPECT_EQ(command.echoes_parameter, layout->echoes_parameter);
        // Every reading lies inside the length the row declares.
        EXPECT_LE(command.first_reading + 2 * command.reading_count, command.reply_length);
        EXPECT_EQ(command.pending != 0, command.fail_string != StringId::none);
    }
}

TEST(CalibrationCommands, AClosedPortRefusesEveryRowAndSendsNothing) {
    SessionBench bench;
    testing::RecordingListener listener;
    bench.session.AddListener(&listener);
    for (const CalibrationFrame& row : kCalibrationFrames) {
        SCOPED_TRACE(row.name);
        listener.calibration_failures.clear();
        bench.session.Calibrate(Command(row.name));
        EXPECT_EQ(listener.calibration_failures,
                  (std::vector<std::pair<std::uint8_t, CalibrationOutcome>>{
                      {row.frame[5], CalibrationOutcome::port_closed}}));
    }
    EXPECT_TRUE(bench.port().written.empty());
}

// Every request answered by the simulated gimbal comes back as its row's
// reply with the readings the gimbal was given, and its status text.
TEST(CalibrationResponder, EveryCommandRoundTripsItsReadings) {
    sim::CalibrationReadings r;
    r.gyro[0] = -10, r.gyro[1] = 3, r.gyro[2] = 7;
    r.acc[0] = -1000, r.acc[1] = 201, r.acc[2] = 0;
    r.joystick_middle[0] = 1700, r.joystick_middle[1] = 2301;
    r.joystick_up = -1, r.joystick_down = 4100, r.joystick_left = 601, r.joystick_right = 32767;
    r.hardware_version[0] = 1, r.hardware_version[1] = 255;
    r.firmware_version[0] = 2, r.firmware_version[1] = 5;

    struct RoundTrip {
        const char* command;
        const char* status;
        std::vector<int> readings;
    };
    // clang-format off
    const RoundTrip kTrips[] = {
        {"read-version", "\nHardware Ver.:1.255   \nFirmware Ver.:2.005", {}},
        {"joystick-up", "Up calibrate successfully", {-1}},
        {"joystick-down", "Down calibrate successfully", {4100}},
        {"joystick-middle", "Middle calibrate successfully", {1700, 2301}},
        {"joystick-left", "Left calibrate successfully", {601}},
        {"joystick-right", "Right calibrate successfully", {32767}},
        {"init-gyro", "Initialize Gyro success", {-10, 3, 7}},
        {"calibrate-acc", "Calibration Acc success", {-1000, 201, 0}},
        {"read-acc", "Read Acc success", {-1000, 201, 0}},
        {"reset-params", "Reset Parameters success", {}},
        {"save-all", "Save All success", {}},
        {"joystick-save", "Save joystick value successfully", {}},
    };
    // clang-format on
    for (const RoundTrip& trip : kTrips) {
        SCOPED_TRACE(trip.command);
        testing::CalibrationEndpoint device;
        device.responder.readings = r;
        SessionBench bench;
        testing::RecordingListener listener;
        bench.session.AddListener(&listener);
        bench.Attach(device);
        bench.session.SetReplyRoute(ReplyRoute::calibration);
        ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
        bench.session.Calibrate(Command(trip.command));
        bench.Advance(100ms);
        ASSERT_EQ(listener.replies.size(), 1u);
        const CalibrationReply& reply = listener.replies[0];
        EXPECT_EQ(CalibrationStatusText(reply, Language::English), trip.status);
        EXPECT_EQ(
            std::vector<int>(reply.readings.begin(), reply.readings.begin() + reply.reading_count),
            trip.readings);
        EXPECT_TRUE(listener.calibration_failures.empty());
    }
}

// The command table drives both ends: the request a row builds gets the
// simulated gimbal's reply of exactly the row's reply length, and the
// decoder reads it as that row's answer. The same reply one byte short is
// ignored by the decoder and by the session: the timed wait goes on.
TEST(CalibrationTable, EveryRowsRequestGetsAReplyTheDecoderAccepts) {
    for (const CalibrationCommand& command : CalibrationCommands()) {
        SCOPED_TRACE(command.name);
        std::uint8_t send_buf[kSendBufSize] = {};
        const int end = BuildCommandPayload(send_buf, command);
        const auto request = frame::Encode(
            std::vector<std::uint8_t>(send_buf + frame::kPayloadOffset, send_buf + end));
        EXPECT_EQ(frame::DeclaredLength(request.data()), RequestLength(command));

        sim::CalibrationResponder responder;
        const auto payload = responder.Answer(request.data(), static_cast<int>(request.size()));
        ASSERT_TRUE(payload);
        const auto reply = frame::Encode(*payload);
        EXPECT_EQ(frame::DeclaredLength(reply.data()), command.reply_length);

        const auto decoded = DecodeCalibrationReply(reply.data());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->command, &command);
        EXPECT_EQ(decoded->reply.status_string, command.status_string);
        EXPECT_EQ(decoded->reply.reading_count, command.reading_count);

        auto cut = *payload;
        cut.pop_back();
        const auto short_reply = frame::Encode(cut);
        EXPECT_FALSE(DecodeCalibrationReply(short_reply.data()));

        SessionBench bench;
        bench.session.SetReplyRoute(ReplyRoute::calibration);
        // A wait that only a decoded reply could end.
        bench.session.Calibrate(Command("init-gyro"));
        testing::RecordingListener listener;
        bench.session.AddListener(&listener);
        bench.session.OnFrame(short_reply.data());
        EXPECT_TRUE(bench.timers.IsRunning(TIMER_CALIBRATION));
        EXPECT_TRUE(listener.replies.empty());
        bench.session.OnFrame(reply.data());
        EXPECT_EQ(listener.replies.size(), 1u);
        bench.session.RemoveListener(&listener);
    }
}

}  // namespace
}  // namespace gimbal
