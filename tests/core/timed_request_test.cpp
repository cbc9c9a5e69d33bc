// The attitude commands' timed requests on the virtual clock: ten ticks of
// the calibration timer without the reply that ends the wait are a failure;
// a reply, a lost device or a refused send end it otherwise.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::SessionBench;
using Failure = std::pair<std::uint8_t, CalibrationOutcome>;

constexpr const char* kDeviceGone = "The gimbal was disconnected; the serial port is closed.";

class TimedRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.session.AddListener(&listener);
        bench.Attach(device);
        bench.session.SetReplyRoute(ReplyRoute::calibration);
        ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
    }
    void Send(const char* name) { bench.session.Calibrate(*FindCalibrationCommand(name)); }
    void Unplug() {
        bench.port().unplugged = true;
        bench.session.OnSerialHangUp();
        bench.port().unplugged = false;
    }
    // A request waits; the timer runs exactly while one does.
    bool Waiting() const {
        const bool waiting = bench.session.calibration().waiting();
        EXPECT_EQ(bench.timers.IsRunning(TIMER_CALIBRATION), waiting);
        return waiting;
    }

    testing::CalibrationEndpoint device;
    testing::RecordingListener listener;
    SessionBench bench;
};

TEST_F(TimedRequest, InitGyroWithoutReplyFailsAfterTenTicks) {
    device.responder.unanswered = {0x40};
    Send("init-gyro");
    bench.Advance(2999ms);
    EXPECT_TRUE(Waiting());
    EXPECT_TRUE(listener.calibration_failures.empty());
    bench.Advance(1ms);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(bench.session.calibration().wait_ticks(), 0);
    EXPECT_EQ(device.commands, 1);
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x40, CalibrationOutcome::no_reply}}));
    EXPECT_TRUE(listener.replies.empty());
}

// A closed port refuses the command at once, and the wait still ends in its
// own time.
TEST_F(TimedRequest, ClosedPortRefusesAtOnceAndTheWaitStillEnds) {
    bench.session.Close();
    Send("calibrate-acc");
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x41, CalibrationOutcome::port_closed}}));
    bench.Advance(2999ms);
    EXPECT_TRUE(Waiting());
    bench.Advance(1ms);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x41, CalibrationOutcome::port_closed},
                                    {0x41, CalibrationOutcome::no_reply}}));
    EXPECT_TRUE(bench.port().written.empty());
}

TEST_F(TimedRequest, CalibrAccAnsweredAsAReadStillFails) {
    device.responder.unanswered = {0x41};
    Send("calibrate-acc");
    bench.Advance(1000ms);
    bench.port().Deliver(frame::Encode({0x01, 0x41, 0x01, 0x04, 0x00, 0xF4, 0xFF, 0xE8, 0x03}));
    bench.Advance(100ms);
    ASSERT_EQ(listener.replies.size(), 1u);
    EXPECT_EQ(listener.replies[0].sub_command, kAccRead);
    EXPECT_TRUE(Waiting());
    bench.Advance(1899ms);
    EXPECT_TRUE(listener.calibration_failures.empty());
    bench.Advance(1ms);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x41, CalibrationOutcome::no_reply}}));
}

// The decoder does not look at which request waits: a gyro reply ends either.
TEST_F(TimedRequest, GyroReplyEndsEitherWait) {
    for (const char* name : {"init-gyro", "calibrate-acc"}) {
        SCOPED_TRACE(name);
        // Neither is answered but by the frame the test sends.
        device.responder.unanswered = {0x40, 0x41};
        listener.replies.clear();
        Send(name);
        ASSERT_TRUE(Waiting());
        bench.Advance(1000ms);
        bench.port().Deliver(frame::Encode({0x01, 0x40, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
        bench.Advance(100ms);
        EXPECT_FALSE(Waiting());
        bench.Advance(5000ms);
        ASSERT_EQ(listener.replies.size(), 1u);
        EXPECT_EQ(listener.replies[0].code, 0x40);
    }
    EXPECT_TRUE(listener.calibration_failures.empty());
}

TEST_F(TimedRequest, AnsweredRequestsEndTheirWait) {
    Send("init-gyro");
    bench.Advance(100ms);
    EXPECT_FALSE(Waiting());
    ASSERT_EQ(listener.replies.size(), 1u);
    EXPECT_EQ(listener.replies[0].readings[0], device.responder.readings.gyro[0]);
    Send("calibrate-acc");
    bench.Advance(5000ms);
    EXPECT_FALSE(Waiting());
    ASSERT_EQ(listener.replies.size(), 2u);
    EXPECT_EQ(listener.replies[1].code, 0x41);
    EXPECT_EQ(listener.replies[1].sub_command, 0);
    EXPECT_TRUE(listener.calibration_failures.empty());
}

// An unplugged gimbal ends the wait at once: the timer stops, the log says
// the device is gone, and the failure is a lost device, not a time-out.
TEST_F(TimedRequest, DeviceLostEndsTheTimedRequest) {
    device.responder.unanswered = {0x40, 0x41};
    Send("calibrate-acc");
    bench.Advance(900ms);
    ASSERT_TRUE(bench.session.calibration().waiting());
    Unplug();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(bench.session.calibration().wait_ticks(), 0);
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x41, CalibrationOutcome::device_lost}}));
    ASSERT_FALSE(listener.log.empty());
    EXPECT_EQ(listener.log.back(), kDeviceGone);
    // Nothing waits any more: the old time-out is silent.
    bench.Advance(5000ms);
    EXPECT_EQ(listener.calibration_failures.size(), 1u);

    // A request without a time-out leaves nothing behind to end.
    ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
    Send("read-acc");
    Unplug();
    EXPECT_EQ(listener.calibration_failures.size(), 1u);
    ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));

    // The next timed request waits and fails as usual.
    Send("init-gyro");
    bench.Advance(3000ms);
    EXPECT_EQ(listener.calibration_failures.back(), Failure(0x40, CalibrationOutcome::no_reply));
}

// Replies routed to the upgrade never reach the wait.
TEST_F(TimedRequest, AReplyRoutedToTheUpgradeIsLostToTheWait) {
    bench.session.SetReplyRoute(ReplyRoute::upgrade);
    Send("init-gyro");
    bench.Advance(3000ms);
    EXPECT_TRUE(listener.replies.empty());
    EXPECT_EQ(listener.calibration_failures,
              (std::vector<Failure>{{0x40, CalibrationOutcome::no_reply}}));
}

}  // namespace
}  // namespace gimbal
