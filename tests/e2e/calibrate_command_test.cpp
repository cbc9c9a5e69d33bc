// gimbalctl calibrate's logic on the virtual clock: which reply ends the
// wait, what is printed from the page, and the guided joystick calibration.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/cli.h"
#include "core/link/frame.h"
#include "tests/support/calibrate_cases.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/device_bench.h"

namespace gimbalctl {
namespace {

using namespace std::chrono_literals;
using gimbal::sim::CalibrationReadings;
using gimbal::testing::CalibrationEndpoint;
using gimbal::testing::SessionBench;

class VirtualCalibrationBench : public DeviceBench {
  public:
    VirtualCalibrationBench() {
        bench.Attach(endpoint);
        bench.session.Open(SessionBench::kPortName);
    }
    gimbal::DeviceSession& device() override { return bench.session; }
    gimbal::Language language() const override { return language_in_use; }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return bench.RunUntil(done, timeout);
    }

    // Frames the host wrote with this command code.
    int Sent(std::uint8_t code) {
        int count = 0;
        for (const auto& frame : bench.port().written)
            count += frame.size() > 5 && frame[5] == code;
        return count;
    }
    std::string Run(std::string_view name) {
        const CommandOutcome outcome =
            RunCalibrationCommand(*this, *gimbal::FindCalibrationCommand(name));
        std::string text =
            (outcome.replied ? "replied\n" : "no reply\n") + StatusLines(outcome.status);
        for (const Reading& reading : outcome.readings) text += FormatReading(reading);
        return text;
    }

    gimbal::Language language_in_use = gimbal::Language::English;
    CalibrationEndpoint endpoint;
    SessionBench bench;
};

TEST(CalibrateCommand, PrintsThePagesStatusAndJudgedReadings) {
    for (const gimbal::testing::CalibrateCase& c : gimbal::testing::kCalibrateCases) {
        SCOPED_TRACE(std::string(c.command) + (c.chinese ? " zh" : ""));
        VirtualCalibrationBench bench;
        if (c.chinese) bench.language_in_use = gimbal::Language::Chinese;
        if (c.set) c.set(bench.endpoint.responder.readings);
        EXPECT_EQ(bench.Run(c.command), std::string("replied\n") + c.out);
    }
}

TEST(CalibrateCommand, WaitsThreeSecondsThenReportsNoReply) {
    VirtualCalibrationBench bench;
    bench.endpoint.responder.unanswered = {gimbal::CMD_READ_VERSION};
    EXPECT_EQ(bench.Run("read-version"), "no reply\n\n");
    EXPECT_EQ(bench.bench.timers.now, 3000ms);
}

// Without its reply a timed request ends as the page ends it: ten ticks of
// timer 3, then the failure text.
TEST(CalibrateCommand, TimedRequestWithoutReplyShowsThePagesFailureText) {
    VirtualCalibrationBench bench;
    bench.endpoint.responder.unanswered = {gimbal::CMD_ACC};
    EXPECT_EQ(bench.Run("calibrate-acc"), "no reply\nCalibration Acc Fail\n");
    EXPECT_EQ(bench.bench.timers.now, 3000ms);
}

// The outcome is typed: the reply as decoded, or how the core ended the wait.
TEST(CalibrateCommand, OutcomeCarriesTheTypedReplyOrFailure) {
    VirtualCalibrationBench bench;
    bench.endpoint.responder.readings.joystick_middle[1] = 2400;
    const CommandOutcome middle =
        RunCalibrationCommand(bench, *gimbal::FindCalibrationCommand("joystick-middle"));
    ASSERT_TRUE(middle.reply);
    EXPECT_EQ(middle.reply->code, gimbal::CMD_JOYSTICK_MIDDLE);
    EXPECT_EQ(middle.reply->reading_count, 2);
    EXPECT_EQ(middle.reply->readings[1], 2400);
    EXPECT_EQ(middle.reply->status_string, gimbal::StringId::middle_success);
    EXPECT_FALSE(middle.failure);

    bench.endpoint.responder.unanswered = {gimbal::CMD_INIT_GYRO};
    const CommandOutcome gyro =
        RunCalibrationCommand(bench, *gimbal::FindCalibrationCommand("init-gyro"));
    EXPECT_FALSE(gyro.reply);
    EXPECT_EQ(gyro.failure, gimbal::CalibrationOutcome::no_reply);
    EXPECT_EQ(gyro.status, "Initialize Gyro Fail");
}

// Only a decoded reply with the command's code (and, for the accelerometer,
// its sub-command) ends the wait.
TEST(CalibrateCommand, OtherRepliesDoNotCountAsTheAnswer) {
    struct Case {
        const char* command;
        std::vector<std::uint8_t> payload;
        const char* status;  // what is reported from the page
    };
    const Case cases[] = {
        // Another command's reply, whose status is not this command's.
        {"read-version", {3, 0x40, 1, 0, 2, 0, 3, 0}, ""},
        // Too short for the versions.
        {"read-version", {3, 0x34, 5, 1}, ""},
        // The read, not the calibration: the page's own time-out ends the wait.
        {"calibrate-acc", {1, 0x41, 1, 0, 0, 0, 0, 0xE8, 0x03}, "Calibration Acc Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        VirtualCalibrationBench bench;
        bench.endpoint.responder.unanswered = {0x34, 0x41};
        const auto frame = gimbal::frame::Encode(c.payload);
        bench.bench.port().on_write = [&](std::span<const std::uint8_t>) {
            bench.bench.port().Deliver(frame);
        };
        const CommandOutcome outcome =
            RunCalibrationCommand(bench, *gimbal::FindCalibrationCommand(c.command));
        EXPECT_FALSE(outcome.replied);
        EXPECT_TRUE(outcome.readings.empty());
        EXPECT_EQ(outcome.status, c.status);
    }
}

// ------------------------------------------------------------- guided flow

// Answers the prompts with `lines` in order, then ends the input; runs
// `before[n]` (if any) just before answer n (0-based) is given.
int RunScripted(VirtualCalibrationBench& bench, std::vector<std::string> lines, std::ostream& out,
                std::map<int, std::function<void()>> before = {}) {
    std::deque<std::string> queue(lines.begin(), lines.end());
    int answered = 0;
    const auto read_line = [&]() -> std::optional<std::string> {
        if (const auto it = before.find(answered); it != before.end()) it->second();
        ++answered;
        if (queue.empty()) return std::nullopt;
        std::string line = queue.front();
        queue.pop_front();
        return line;
    };
    return RunGuidedJoystick(bench, read_line, out);
}

class GuidedJoystick : public ::testing::Test {
  protected:
    int Run(std::vector<std::string> lines) { return RunScripted(bench, lines, out, before); }
    CalibrationReadings& readings() { return bench.endpoint.responder.readings; }
    bool Saved() { return bench.Sent(gimbal::CMD_SAVE_JOYSTICK) == 1; }

    VirtualCalibrationBench bench;
    std::ostringstream out;
    std::map<int, std::function<void()>> before;
};

TEST_F(GuidedJoystick, WalksTheStepsAndSavesWhenEveryReadingIsInRange) {
    EXPECT_EQ(Run({"", "", "", "", "", "", ""}), kExitOk);
    EXPECT_TRUE(Saved());
    const std::string text = out.str();
    std::size_t at = 0;
    // Each step's text comes before the reading it asks for.
    for (const char* expected :
         {"1.Power off", "2.Release the joystick", "Middle calibrate successfully",
          "joystick-1 2048 ok", "joystick-2 1990 ok", "3.Push the joystick to top",
          "Up calibrate successfully", "joystick-1 120 ok", "4.Push", "joystick-1 3950 ok",
          "5.Push", "joystick-1 95 ok", "6.Push", "joystick-1 3990 ok", "7.Finally",
          "Save joystick value successfully"}) {
        at = text.find(expected, at);
        ASSERT_NE(at, std::string::npos) << expected << " in\n" << text;
    }
}

TEST_F(GuidedJoystick, AsksAgainForAReadingOutOfRange) {
    readings().joystick_up = 900;
    // Answer 2 reads the up position; the user pushes further before answer 3.
    before[3] = [this] { readings().joystick_up = 150; };
    EXPECT_EQ(Run({"", "", "", "", "", "", "", ""}), kExitOk);
    EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_UP), 2);
    EXPECT_TRUE(Saved());
    const std::string text = out.str();
    const auto bad = text.find("joystick-1 900 bad\nOut of range: expected 0 to 600.");
    ASSERT_NE(bad, std::string::npos) << text;
    EXPECT_NE(text.find("joystick-1 150 ok", bad), std::string::npos);
}

// A reading kept out of range saves only when the user insists.
TEST(GuidedJoystickSave, AReadingOutOfRangeIsSavedOnlyWhenTheUserInsists) {
    for (const auto& [answer, saved] : {std::pair{"y", true}, {"", false}, {"no", false}}) {
        SCOPED_TRACE(answer);
        VirtualCalibrationBench bench;
        bench.endpoint.responder.readings.joystick_down = 3650;
        std::ostringstream out;
        // Step 1, middle, up, down (bad), go on with it, left, right, save?
        EXPECT_EQ(RunScripted(bench, {"", "", "", "", "n", "", "", answer}, out),
                  saved ? kExitOk : kExitFailed);
        EXPECT_EQ(bench.Sent(gimbal::CMD_SAVE_JOYSTICK), saved ? 1 : 0);
        EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_RIGHT), 1);
        EXPECT_NE(out.str().find("Not in range: down."), std::string::npos) << out.str();
    }
}

TEST_F(GuidedJoystick, EndOfInputAbortsWithoutSaving) {
    bench.endpoint.responder.unanswered = {gimbal::CMD_JOYSTICK_MIDDLE};
    EXPECT_EQ(Run({"", ""}), kExitFailed);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_MIDDLE), 1);
    EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_UP), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("No reply within 3 s."), std::string::npos) << text;
    EXPECT_NE(text.find("was not saved"), std::string::npos) << text;
}

TEST_F(GuidedJoystick, QuitAtAnyPromptStopsWithoutSaving) {
    EXPECT_EQ(Run({"", "", "q"}), kExitFailed);
    EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_MIDDLE), 1);
    EXPECT_EQ(bench.Sent(gimbal::CMD_JOYSTICK_UP), 0);
    EXPECT_FALSE(Saved());
}

}  // namespace
}  // namespace gimbalctl
