// The plausibility rules of the readings: how a box's text reads as a
// number, the joystick's expected ranges and the attitude readings' verdicts,
// judged on a decoded reply.
#include "core/calibration/plausibility.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "core/calibration/commands.h"
#include "core/calibration/reply_readings.h"

namespace gimbal {
namespace {

TEST(Plausibility, ReadsBoxTextLikeTheWindowsReader) {
    const std::pair<const char*, int> kTexts[] = {
        {"", 0},
        {"0", 0},
        {"-7", -7},
        {"  42", 42},
        {"12abc", 0},
        {"abc", 0},
        {"-", 0},
        {"1 2", 0},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, value] : kTexts)
        EXPECT_EQ(ReadBoxInt(text), value) << '"' << text << '"';
}

// The joystick verdicts come from the command table's ranges, judged on the
// readings of a decoded reply.
TEST(JoystickRanges, JudgesEachPositionAtItsBounds) {
    struct Case {
        const char* command;
        int low, high;
        int readings;
    };
    const Case kCases[] = {{"joystick-middle", 1700, 2300, 2},
                           {"joystick-up", 0, 600, 1},
                           {"joystick-down", 3700, 4100, 1},
                           {"joystick-left", 0, 600, 1},
                           {"joystick-right", 3700, 4100, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        const CalibrationCommand* command = FindCalibrationCommand(c.command);
        ASSERT_NE(command, nullptr);
        CalibrationReply reply;
        reply.code = command->code;
        reply.reading_count = command->reading_count;
        ASSERT_EQ(reply.reading_count, c.readings);
        const auto judged = [&](int value) {
            reply.readings.fill(value);
            const auto readings = ReplyReadings(reply);
            EXPECT_EQ(readings.size(), static_cast<std::size_t>(c.readings));
            bool ok = true;
            for (const CalibrationReading& r : readings) ok = ok && r.ok;
            return ok;
        };
        EXPECT_TRUE(judged(c.low));
        EXPECT_TRUE(judged(c.high));
        EXPECT_FALSE(judged(c.low - 1));
        EXPECT_FALSE(judged(c.high + 1));
    }
}

// Gyro and acc readings of a reply carry the attitude page's colours.
TEST(ReplyReadings, NameAndJudgeAttitudeReadingsAsThePageColoursThem) {
    CalibrationReply gyro;
    gyro.code = 0x40;
    gyro.readings = {-7, 6, 0};
    gyro.reading_count = 3;
    const auto g = ReplyReadings(gyro);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].name, "gyro-x");
    EXPECT_EQ(g[0].value, -7);
    EXPECT_FALSE(g[0].ok);
    EXPECT_TRUE(g[1].ok);
    EXPECT_EQ(g[2].name, "gyro-z");

    CalibrationReply acc;
    acc.code = 0x41;
    acc.readings = {201, 0, 1000};
    acc.reading_count = 3;
    const auto a = ReplyReadings(acc);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].name, "acc-x");
    EXPECT_FALSE(a[0].ok);
    EXPECT_TRUE(a[1].ok);
    EXPECT_TRUE(a[2].ok);

    CalibrationReply save;
    save.code = 0xF1;
    EXPECT_TRUE(ReplyReadings(save).empty());
}

}  // namespace
}  // namespace gimbal
