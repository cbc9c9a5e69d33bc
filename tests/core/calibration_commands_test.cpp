// The twelve command buttons of the two calibration pages: the frame each one
// puts on the wire, and the refusal while the port is closed.
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/commands.h"
#include "core/dialog/calibration_buttons.h"
#include "tests/support/calibration_frames.h"
#include "tests/support/calibration_listener.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using testing::PresenterBench;

using ButtonCase = testing::CalibrationFrame;
const auto& kButtons = testing::kCalibrationFrames;

class CalibrationButtons : public ::testing::Test {
  protected:
    void SetUp() override { bench.core->InitMainWindow(); }
    void OpenPort() {
        bench.core->OnBnClickedOpenSerial();
        ASSERT_TRUE(bench.core->device().link().is_open());
    }
    // The page's button reaches the core with its row of the command table.
    void ClickButton(Page page, int id) {
        const CalibrationCommand* command = FindCalibrationButton(page, id);
        ASSERT_NE(command, nullptr) << id;
        bench.core->Click(*command);
    }
    PresenterBench bench;
};

TEST_F(CalibrationButtons, EachButtonWritesItsFrame) {
    OpenPort();
    for (const ButtonCase& button : kButtons) {
        SCOPED_TRACE(button.name);
        bench.port().written.clear();
        ClickButton(button.page, button.button);
        ASSERT_EQ(bench.port().written.size(), 1u);
        EXPECT_EQ(bench.port().written[0], button.frame);
        EXPECT_TRUE(bench.view.boxes.empty());
    }
}

// gimbalctl and the simulated gimbal read the command set from the device's
// table, the pages from the dialog's: each row must have its one button, and
// the button must send the same payload.
TEST_F(CalibrationButtons, TableAgreesWithTheButtons) {
    ASSERT_EQ(CalibrationCommands().size(), std::size(kButtons));
    ASSERT_EQ(CalibrationButtonTable().size(), std::size(kButtons));
    for (const ButtonCase& button : kButtons) {
        SCOPED_TRACE(button.name);
        const CalibrationCommand* command = FindCalibrationCommand(button.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(FindCalibrationButton(button.page, button.button), command);
        EXPECT_EQ(command->board, button.frame[4]);
        EXPECT_EQ(command->code, button.frame[5]);
        const bool has_parameter = button.frame.size() == 9;
        ASSERT_EQ(command->parameter.has_value(), has_parameter);
        if (has_parameter) {
            EXPECT_EQ(*command->parameter, button.frame[6]);
        }
        EXPECT_EQ(FindCalibrationCommand(command->code, command->parameter), command);
        const CalibrationButton* shown = ButtonOf(*command);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->page, button.page);
        EXPECT_EQ(shown->button, button.button);
        EXPECT_EQ(TabOf(command->group),
                  shown->page == Page::Setting ? kAttitudeTab : kJoystickTab);
        EXPECT_EQ(CommandOf(*shown), command);
    }
    for (const CalibrationButton& shown : CalibrationButtonTable())
        EXPECT_NE(CommandOf(shown), nullptr) << shown.command;
    EXPECT_EQ(FindCalibrationButton(Page::Setting, idc::Status), nullptr);
    EXPECT_EQ(FindCalibrationCommand("joystick"), nullptr);
}

// The pages make their reading boxes from the table: each box once, none for
// the empty slots, and none on a page without calibration buttons.
TEST(CalibrationButtonTable, ReadingBoxesAreThoseTheRepliesFill) {
    EXPECT_EQ(ReadingBoxes(Page::Setting), (std::vector<int>{idc::AccX, idc::AccY, idc::AccZ,
                                                             idc::GyroX, idc::GyroY, idc::GyroZ}));
    EXPECT_EQ(ReadingBoxes(Page::CalibrBotton), (std::vector<int>{idc::Value1, idc::Value2}));
    EXPECT_TRUE(ReadingBoxes(Page::Download).empty());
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

TEST_F(CalibrationButtons, ClosedPortShowsTheFixedTextInBothLanguages) {
    testing::CalibrationListener listener;
    bench.core->AddListener(&listener);
    for (const std::uint8_t language : {LANG_ENGLISH, LANG_CHINESE}) {
        bench.core->SetLanguage(language);
        for (const ButtonCase& button : kButtons) {
            SCOPED_TRACE(button.name);
            bench.view.boxes.clear();
            ClickButton(button.page, button.button);
            ASSERT_EQ(bench.view.boxes.size(), 1u);
            EXPECT_EQ(bench.view.boxes[0].text, "请先打开串口!");
            EXPECT_EQ(bench.view.boxes[0].caption, "");
            ASSERT_FALSE(listener.failures.empty());
            EXPECT_EQ(listener.failures.back(),
                      std::make_pair(button.frame[5], CalibrationOutcome::port_closed));
        }
    }
    bench.core->RemoveListener(&listener);
    EXPECT_TRUE(bench.port().written.empty());
}

}  // namespace
}  // namespace gimbal
