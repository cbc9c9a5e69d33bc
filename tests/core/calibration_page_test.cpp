// A calibration reply on the pages: the status line of the page the selected
// tab says, in the window's language, and the reading boxes of the page that
// owns the command; a timed request's buttons come back with the reply that
// ends its wait.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using testing::PresenterBench;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::map<std::pair<Page, int>, std::string>;
using Ints = std::map<std::pair<Page, int>, int>;

// Both pages have a control 1008 for their status line, so an id alone is ambiguous and each
// expected control is keyed by page and id.
constexpr Page kAtt = Page::Setting;
constexpr Page kJoy = Page::CalibrBotton;

// One reply and the full effect it may have on the window. The two maps are compared whole, so a
// control the reply sets but the case does not list fails the test just as a missing one does.
struct ReplyCase {
    const char* what;
    int tab;
    Bytes frame;
    Texts texts;     // every control text the reply sets
    Ints ints;       // every edit box the reply sets
    // When false, both buttons must still be disabled after the reply, because the wait started
    // before it goes on.
    bool ends_wait;  // enables InitGyro and CalibrAcc
    std::uint8_t language = LANG_ENGLISH;
};

std::pair<Page, int> At(Page page, int id) {
    return {page, id};
}

// clang-format off
const ReplyCase kReplies[] = {
    {"gyro", 1, {0xAA, 0x55, 0x0C, 0x00, 0x01, 0x40, 0xF6, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x45, 0xFF},
     {{At(kAtt, 1008), "Initialize Gyro success"}},
     {{At(kAtt, 1015), -10}, {At(kAtt, 1016), 3}, {At(kAtt, 1017), 0}}, true},
    {"gyro on the joystick tab", 2, frame::Encode({0x01, 0x40, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}),
     {{At(kAtt, 1008), "Initialize Gyro success"}},
     {{At(kAtt, 1015), -1000}, {At(kAtt, 1016), 32767}, {At(kAtt, 1017), -32768}}, true},
    {"acc calibrated", 1, frame::Encode({0x01, 0x41, 0x00, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}),
     {{At(kAtt, 1008), "Calibration Acc success"}},
     {{At(kAtt, 1012), 4}, {At(kAtt, 1013), -12}, {At(kAtt, 1014), 1000}}, true},
    {"acc read", 1, frame::Encode({0x01, 0x41, 0x01, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}),
     {{At(kAtt, 1008), "Read Acc success"}},
     {{At(kAtt, 1012), 4}, {At(kAtt, 1013), -12}, {At(kAtt, 1014), 1000}}, false},
    {"acc, unknown sub-command", 1, frame::Encode({0x01, 0x41, 0x02, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}),
     {}, {{At(kAtt, 1012), 1}, {At(kAtt, 1013), 2}, {At(kAtt, 1014), 3}}, false},
    {"versions", 1, frame::Encode({0x03, 0x34, 5, 1, 20, 2}),
     {{At(kAtt, 1008), "\nHardware Ver.:1.005   \nFirmware Ver.:2.020"}}, {}, false},
    {"versions, largest thousandths", 2, frame::Encode({0x03, 0x34, 255, 255, 0, 0}),
     {{At(kAtt, 1008), "\nHardware Ver.:255.255   \nFirmware Ver.:0.000"}}, {}, false},
    {"versions in Chinese", 1, frame::Encode({0x03, 0x34, 5, 1, 20, 2}),
     {{At(kAtt, 1008), "\n硬件版本：1.005\n软件版本：2.020"}}, {}, false, LANG_CHINESE},
    {"joystick up", 2, frame::Encode({0x03, 0x36, 0x18, 0xFC}),
     {{At(kJoy, 1008), "Up calibrate successfully"}}, {{At(kJoy, 1030), -1000}}, false},
    {"joystick down", 2, frame::Encode({0x03, 0x37, 0x6E, 0x0F}),
     {{At(kJoy, 1008), "Down calibrate successfully"}}, {{At(kJoy, 1030), 3950}}, false},
    {"joystick middle", 2, frame::Encode({0x03, 0x38, 0x00, 0x08, 0xC6, 0x07}),
     {{At(kJoy, 1008), "Middle calibrate successfully"}},
     {{At(kJoy, 1030), 2048}, {At(kJoy, 1031), 1990}}, false},
    {"joystick left", 2, frame::Encode({0x03, 0x39, 0x5F, 0x00}),
     {{At(kJoy, 1008), "Left calibrate successfully"}}, {{At(kJoy, 1030), 95}}, false},
    {"joystick right", 1, frame::Encode({0x03, 0x3A, 0x96, 0x0F}),
     {{At(kJoy, 1008), "Right calibrate successfully"}}, {{At(kJoy, 1030), 3990}}, false},
    {"joystick right in Chinese", 2, frame::Encode({0x03, 0x3A, 0x96, 0x0F}),
     {{At(kJoy, 1008), "校准五向键 右 成功"}}, {{At(kJoy, 1030), 3990}}, false, LANG_CHINESE},
    {"reset", 1, frame::Encode({0x01, 0x42}), {{At(kAtt, 1008), "Reset Parameters success"}}, {}, false},
    {"save all on the attitude tab", 1, frame::Encode({0x00, 0xF1}),
     {{At(kAtt, 1008), "Save All success"}}, {}, false},
    {"save all on the joystick tab", 2, frame::Encode({0x00, 0xF1}),
     {{At(kJoy, 1008), "Save joystick value successfully"}}, {}, false},
    {"save joystick", 1, frame::Encode({0x03, 0xF4}),
     {{At(kJoy, 1008), "Save joystick value successfully"}}, {}, false},
};
// clang-format on

TEST(CalibrationPage, ShowsEachReplyWhereTheSelectedTabSays) {
    // A new bench for each case keeps texts, language and button states from leaking into the next
    // one.
    for (const ReplyCase& reply : kReplies) {
        SCOPED_TRACE(reply.what);
        PresenterBench bench;
        bench.core->InitMainWindow();
        bench.core->SetLanguage(reply.language);
        // The tab decides the outcome for the save-all reply: the same frame 0x00 0xF1 writes
        // "Save All success" to the attitude page on tab 1, but the joystick text to the joystick
        // page on tab 2. The gyro reply on tab 2 and the joystick-right reply on tab 1 still go to
        // the page that owns the command.
        bench.core->OnTcnSelchangeTab(reply.tab);
        bench.core->Click(*FindCalibrationCommand("init-gyro"));  // a timed request is waiting
        ASSERT_FALSE(bench.view.IsEnabled(kAtt, 1002));
        // The set-up and the click may have written to the view already. Emptying the records
        // here, after the click, leaves only what the reply does for the whole-map comparisons
        // below. The port is not opened in this test, so the click also leaves a message box to
        // drop.
        bench.view.texts.clear();
        bench.view.ints.clear();
        bench.view.boxes.clear();

        // Only a pointer is passed, so the extent of the reply has to come from the length field
        // inside the frame: the first gyro case has 0x0C there, for the 12 bytes after the two
        // header bytes.
        bench.core->device().OnFrame(reply.frame.data());

        // Version bytes arrive with the thousandths first: 5, 1 reads as 1.005 and 20, 2 as 2.020,
        // padded to three digits.
        EXPECT_EQ(bench.view.texts, reply.texts);
        // Readings are signed 16-bit values, low byte first: 0x18 0xFC is 0xFC18, shown as -1000,
        // and 0x6E 0x0F is 0x0F6E, shown as 3950.
        EXPECT_EQ(bench.view.ints, reply.ints);
        // The wait was started by init-gyro, yet the reply to an acc calibration (sub-command
        // 0x00) ends it too, while an acc read (0x01) does not.
        EXPECT_EQ(bench.view.IsEnabled(kAtt, 1002), reply.ends_wait);
        EXPECT_EQ(bench.view.IsEnabled(kAtt, 1003), reply.ends_wait);
        EXPECT_TRUE(bench.view.boxes.empty());
    }
}

// Up, Down, Left and Right replace value 1 only; value 2 keeps the last Middle.
TEST(CalibrationPage, SideReadingsLeaveTheSecondMiddleValue) {
    PresenterBench bench;
    bench.core->OnTcnSelchangeTab(2);
    // Middle fills both boxes: 0x00 0x08 gives 2048 and 0xC6 0x07 gives 1990.
    bench.core->device().OnFrame(frame::Encode({0x03, 0x38, 0x00, 0x08, 0xC6, 0x07}).data());
    bench.core->device().OnFrame(frame::Encode({0x03, 0x36, 120, 0}).data());
    // The view is not cleared between the two frames, so 2048 giving way to 120 shows the Up reply
    // was applied, and 1990 still standing shows it left the second box alone.
    EXPECT_EQ(bench.view.ints.at(At(kJoy, 1030)), 120);
    EXPECT_EQ(bench.view.ints.at(At(kJoy, 1031)), 1990);
    EXPECT_EQ(bench.view.Text(kJoy, 1008), "Up calibrate successfully");
}

}  // namespace
}  // namespace gimbal
