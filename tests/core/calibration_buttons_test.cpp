// The twelve command buttons of the two calibration pages: which row of the
// command table each one sends, the boxes the pages make for the readings,
// the page a reply's status goes to, and the message box while the port is
// closed.
#include "core/dialog/calibration_buttons.h"

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/calibration_procedure.h"
#include "core/calibration/commands.h"
#include "tests/support/presenter_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using testing::PresenterBench;

struct ButtonCase {
    const char* name;  // gimbalctl's name of the command
    Page page;
    int button;
};

// clang-format off
const ButtonCase kButtons[] = {
    {"read-version",    Page::Setting,      idc::ReadVer},
    {"joystick-up",     Page::CalibrBotton, idc::Up},
    {"joystick-down",   Page::CalibrBotton, idc::Down},
    {"joystick-middle", Page::CalibrBotton, idc::Middle},
    {"joystick-left",   Page::CalibrBotton, idc::Left},
    {"joystick-right",  Page::CalibrBotton, idc::Right},
    {"init-gyro",       Page::Setting,      idc::InitGyro},
    {"calibrate-acc",   Page::Setting,      idc::CalibrAcc},
    {"read-acc",        Page::Setting,      idc::ReadAcc},
    {"reset-params",    Page::Setting,      idc::ResetPara},
    {"save-all",        Page::Setting,      idc::SaveAll},
    {"joystick-save",   Page::CalibrBotton, idc::Save},
};
// clang-format on

// The pages read their buttons from the dialog's table, the command set
// from the device's: each row has its one button, on the page whose tab
// shows the row's reply status.
TEST(CalibrationButtonTable, EachRowHasItsButton) {
    ASSERT_EQ(CalibrationButtonTable().size(), std::size(kButtons));
    ASSERT_EQ(CalibrationCommands().size(), std::size(kButtons));
    for (const ButtonCase& button : kButtons) {
        SCOPED_TRACE(button.name);
        const CalibrationCommand* command = FindCalibrationCommand(button.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(FindCalibrationButton(button.page, button.button), command);
        const CalibrationButton* shown = ButtonOf(*command);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->page, button.page);
        EXPECT_EQ(shown->button, button.button);
        EXPECT_EQ(TabOf(command->group),
                  shown->page == Page::Setting ? kAttitudeTab : kJoystickTab);
        EXPECT_EQ(CommandOf(*shown), command);

        CalibrationReply reply;
        reply.code = command->code;
        reply.status_string = command->status_string;
        EXPECT_EQ(ReplyStatusTarget(reply, command, TabOf(command->group)).page, button.page);
    }
    for (const CalibrationButton& shown : CalibrationButtonTable())
        EXPECT_NE(CommandOf(shown), nullptr) << shown.command;
    EXPECT_EQ(FindCalibrationButton(Page::Setting, idc::Status), nullptr);
}

// The pages make their reading boxes from the table: each box once, none for
// the empty slots, and none on a page without calibration buttons.
TEST(CalibrationButtonTable, ReadingBoxesAreThoseTheRepliesFill) {
    EXPECT_EQ(ReadingBoxes(Page::Setting), (std::vector<int>{idc::AccX, idc::AccY, idc::AccZ,
                                                             idc::GyroX, idc::GyroY, idc::GyroZ}));
    EXPECT_EQ(ReadingBoxes(Page::CalibrBotton), (std::vector<int>{idc::Value1, idc::Value2}));
    EXPECT_TRUE(ReadingBoxes(Page::Download).empty());
}

// A click reaches the session with the button's row; with the port closed
// the refusal is a box with the fixed text, in either language.
TEST(CalibrationButtons, ClosedPortShowsTheFixedTextInBothLanguages) {
    PresenterBench bench;
    bench.core->InitMainWindow();
    testing::RecordingListener listener;
    bench.core->AddListener(&listener);
    for (const std::uint8_t language : {LANG_ENGLISH, LANG_CHINESE}) {
        bench.core->SetLanguage(language);
        for (const ButtonCase& button : kButtons) {
            SCOPED_TRACE(button.name);
            bench.view.boxes.clear();
            const CalibrationCommand* command = FindCalibrationButton(button.page, button.button);
            ASSERT_NE(command, nullptr);
            bench.core->Click(*command);
            ASSERT_EQ(bench.view.boxes.size(), 1u);
            EXPECT_EQ(bench.view.boxes[0].text, "请先打开串口!");
            EXPECT_EQ(bench.view.boxes[0].caption, "");
            ASSERT_FALSE(listener.calibration_failures.empty());
            EXPECT_EQ(listener.calibration_failures.back(),
                      std::make_pair(command->code, CalibrationOutcome::port_closed));
        }
    }
    bench.core->RemoveListener(&listener);
}

}  // namespace
}  // namespace gimbal
