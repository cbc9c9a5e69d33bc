// The attitude page's two timed buttons: both wait, disabled, for the reply
// or the failure that ends their request, and the status line of the page
// says which it was, in the window's language.
#include <chrono>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::CalibrationEndpoint;
using testing::PresenterBench;

constexpr Page kAtt = Page::Setting;
constexpr const char* kDeviceGone = "The gimbal was disconnected; the serial port is closed.";

class TimedButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.Attach(device);
        bench.core->InitMainWindow();
        bench.core->OnBnClickedOpenSerial();
        ASSERT_TRUE(bench.core->device().link().is_open());
        bench.core->OnTcnSelchangeTab(1);
    }
    bool ButtonsEnabled() const {
        return bench.view.IsEnabled(kAtt, 1002) && bench.view.IsEnabled(kAtt, 1003);
    }
    bool ButtonsDisabled() const {
        return !bench.view.IsEnabled(kAtt, 1002) && !bench.view.IsEnabled(kAtt, 1003);
    }
    std::string Status() const { return bench.view.Text(kAtt, 1008); }

    CalibrationEndpoint device;
    PresenterBench bench;
};

TEST_F(TimedButtons, InitGyroWithoutReplyFailsAfterTenTicks) {
    device.responder.unanswered = {0x40};
    bench.core->Click(*FindCalibrationCommand("init-gyro"));
    EXPECT_TRUE(ButtonsDisabled());
    bench.Advance(2999ms);
    EXPECT_TRUE(ButtonsDisabled());
    EXPECT_EQ(Status(), "");
    bench.Advance(1ms);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Status(), "Initialize Gyro Fail");
}

// A closed port refuses the command but the page has already started its wait.
TEST_F(TimedButtons, ClosedPortEndsInTheFailureTextInTheCurrentLanguage) {
    bench.core->OnBnClickedOpenSerial();  // close
    bench.core->SetLanguage(LANG_CHINESE);
    bench.core->Click(*FindCalibrationCommand("calibrate-acc"));
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_TRUE(ButtonsDisabled());
    bench.Advance(3000ms);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Status(), "校准加速度失败");
}

TEST_F(TimedButtons, CalibrAccAnsweredAsAReadStillFails) {
    device.responder.unanswered = {0x41};
    bench.core->Click(*FindCalibrationCommand("calibrate-acc"));
    bench.Advance(1000ms);
    bench.port().Deliver(frame::Encode({0x01, 0x41, 0x01, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}));
    bench.Advance(100ms);
    EXPECT_EQ(Status(), "Read Acc success");
    EXPECT_EQ(bench.view.ints.at({kAtt, 1014}), 1000);
    EXPECT_TRUE(ButtonsDisabled());
    bench.Advance(1900ms);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Status(), "Calibration Acc Fail");
}

// The decoder does not look at which request waits: a gyro reply ends either.
TEST_F(TimedButtons, GyroReplyEndsEitherWait) {
    for (const char* name : {"init-gyro", "calibrate-acc"}) {
        // Neither is answered but by the frame the test sends.
        device.responder.unanswered = {0x40, 0x41};
        bench.core->Click(*FindCalibrationCommand(name));
        ASSERT_TRUE(ButtonsDisabled());
        bench.Advance(1000ms);
        bench.port().Deliver(frame::Encode({0x01, 0x40, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
        bench.Advance(100ms);
        EXPECT_TRUE(ButtonsEnabled());
        bench.Advance(5000ms);
        EXPECT_EQ(Status(), "Initialize Gyro success");
    }
}

TEST_F(TimedButtons, AnsweredRequestsShowTheirSuccess) {
    bench.core->Click(*FindCalibrationCommand("init-gyro"));
    bench.Advance(100ms);
    EXPECT_EQ(Status(), "Initialize Gyro success");
    EXPECT_EQ(bench.view.ints.at({kAtt, 1015}), device.responder.readings.gyro[0]);
    bench.core->Click(*FindCalibrationCommand("calibrate-acc"));
    bench.Advance(5000ms);
    EXPECT_EQ(Status(), "Calibration Acc success");
    EXPECT_TRUE(ButtonsEnabled());
}

// An unplugged gimbal ends the wait at once: the buttons come back and the
// status line says the device is gone, not that it failed.
TEST_F(TimedButtons, DeviceLostEndsTheTimedRequest) {
    device.responder.unanswered = {0x40, 0x41};
    bench.core->Click(*FindCalibrationCommand("calibrate-acc"));
    bench.Advance(900ms);
    bench.port().unplugged = true;
    bench.core->OnSerialHangUp();
    bench.port().unplugged = false;
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Status(), kDeviceGone);
    // Nothing waits any more: the old time-out is silent.
    bench.Advance(5000ms);
    EXPECT_EQ(Status(), kDeviceGone);

    bench.core->OnBnClickedOpenSerial();

    // The next timed request waits and fails as usual.
    bench.core->Click(*FindCalibrationCommand("init-gyro"));
    bench.Advance(3000ms);
    EXPECT_EQ(Status(), "Initialize Gyro Fail");
}

// A device lost while any button's request waits for its reply is said on
// that button's page as well as in the log, in the language shown; once the
// reply has come, the page keeps the reply's text.
TEST_F(TimedButtons, DeviceLostIsSaidOnThePageOfTheWaitingRequest) {
    struct Case {
        const char* command;
        Page page;
        std::uint8_t language;
        bool replied;
        const char* status;
    };
    // clang-format off
    const Case kCases[] = {
        {"read-version", kAtt,               LANG_ENGLISH, false, kDeviceGone},
        {"joystick-up",  Page::CalibrBotton, LANG_ENGLISH, false, kDeviceGone},
        {"init-gyro",    kAtt,               LANG_CHINESE, false, "云台已断开连接，串口已关闭。"},
        {"reset-params", kAtt,               LANG_ENGLISH, true,  "Reset Parameters success"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        bench.core->SetLanguage(c.language);
        if (!bench.core->device().is_open()) bench.core->OnBnClickedOpenSerial();
        const CalibrationCommand* command = FindCalibrationCommand(c.command);
        ASSERT_NE(command, nullptr);
        bench.core->OnTcnSelchangeTab(TabOf(command->group));
        device.responder.unanswered.clear();
        if (!c.replied) device.responder.unanswered = {command->code};
        bench.view.texts.clear();
        bench.view.entries.clear();
        bench.core->Click(*command);
        bench.Advance(100ms);
        bench.port().unplugged = true;
        bench.core->OnSerialHangUp();
        bench.port().unplugged = false;
        EXPECT_EQ(bench.view.Text(c.page, idc::Status), c.status);
        ASSERT_FALSE(bench.view.entries.empty());
        EXPECT_EQ(bench.view.entries.back(),
                  LoadString(StringId::device_lost, LanguageFromId(c.language)));
    }
}

}  // namespace
}  // namespace gimbal
