// A device session's receive path on the virtual clock: notification, ring,
// 5 ms parse tick and dispatch by the reply route, including the pause
// after a served upgrade packet and a ring that fills up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/calibration_procedure.h"
#include "core/link/frame.h"
#include "tests/support/device_bench.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::SessionBench;
using Bytes = std::vector<std::uint8_t>;

const Bytes kVersionReply = frame::Encode({0x03, 0x34, 5, 1, 20, 2});
constexpr const char* kVersionText = "\nHardware Ver.:1.005   \nFirmware Ver.:2.020";

Bytes PacketRequest(std::uint8_t index) {
    return frame::Encode({0x02, 0xE3, index});
}

// Line noise without a 0xAA, so it cannot start a frame.
Bytes Noise(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 37) % 0xA0);
    return b;
}

class ReceivePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.session.AddListener(&listener);
        ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
        // Notifications do the reading; the poll waits for a backlog.
        ASSERT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE));
    }
    // The status text of the last calibration reply; empty before any.
    std::string Status() const {
        return listener.replies.empty()
                   ? ""
                   : CalibrationStatusText(listener.replies.back(), Language::English);
    }
    int PacketsDone() { return bench.session.upgrade().packets_done(); }

    testing::RecordingListener listener;
    SessionBench bench;
};

TEST_F(ReceivePathTest, TheReplyRouteChoosesTheHandler) {
    for (const ReplyRoute route : {ReplyRoute::upgrade, ReplyRoute::calibration}) {
        const bool to_calibration = route == ReplyRoute::calibration;
        SCOPED_TRACE(to_calibration);
        bench.session.SetReplyRoute(route);
        listener.replies.clear();
        // A calibration reply and a packet request, each alone in a tick.
        bench.port().Deliver(kVersionReply);
        bench.Advance(5ms);
        EXPECT_EQ(Status(), to_calibration ? kVersionText : "");
        bench.port().Deliver(PacketRequest(0));
        bench.Advance(5ms);
        // Only the upgrade handler serves it, and then pauses receiving.
        EXPECT_EQ(bench.session.receive_paused(), !to_calibration);
        bench.Advance(200ms);
        EXPECT_FALSE(bench.session.receive_paused());
    }
}

TEST_F(ReceivePathTest, NothingIsLostWhileTheReceivePauseLasts) {
    bench.port().Deliver(PacketRequest(4));
    bench.Advance(5ms);
    ASSERT_TRUE(bench.session.receive_paused());
    EXPECT_EQ(PacketsDone(), 5);
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE));

    // More than the ring holds arrives during the pause, the next request last.
    const Bytes burst = [] {
        Bytes b = Noise(700);
        const Bytes request = PacketRequest(9);
        b.insert(b.end(), request.begin(), request.end());
        return b;
    }();
    bench.port().Deliver(burst);
    bench.Advance(100ms);
    EXPECT_TRUE(bench.session.receive_paused());
    EXPECT_EQ(bench.port().Queued(), burst.size());  // still waiting in the driver
    EXPECT_EQ(PacketsDone(), 5);

    // After the pause every byte is read and the request is served.
    ASSERT_TRUE(bench.RunUntil([&] { return PacketsDone() == 10; }, 100ms));
    EXPECT_EQ(bench.port().Queued(), 0u);
}

TEST_F(ReceivePathTest, ABurstLargerThanTheRingWaitsInTheDriverAndArrivesWhole) {
    bench.session.SetReplyRoute(ReplyRoute::calibration);
    Bytes burst = Noise(1000);
    burst.insert(burst.end(), kVersionReply.begin(), kVersionReply.end());
    bench.port().Deliver(burst);
    // Each notification takes what one read holds (255 bytes) and parses it;
    // the rest waits in the driver.
    for (int i = 0; i < 3; ++i) bench.session.OnSerialData();
    EXPECT_EQ(bench.port().Queued(), burst.size() - 3 * 255);
    EXPECT_TRUE(bench.timers.IsRunning(TIMER_RECEIVE)) << "the backlog is polled";

    // No byte was overwritten: the reply at the end still arrives whole.
    ASSERT_TRUE(bench.RunUntil([&] { return !Status().empty(); }, 50ms));
    EXPECT_EQ(Status(), kVersionText);
    EXPECT_EQ(bench.port().Queued(), 0u);
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE)) << "no idle ticks once it is read";
}

TEST_F(ReceivePathTest, ClosingStopsThePollAndOpeningEmptiesTheRing) {
    bench.session.SetReplyRoute(ReplyRoute::calibration);
    // Half a reply is parsed, then the port closes and opens again.
    bench.port().Deliver(Bytes(kVersionReply.begin(), kVersionReply.begin() + 4));
    bench.Advance(5ms);
    bench.session.Close();
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE));
    ASSERT_TRUE(bench.session.Open(SessionBench::kPortName));
    // The parser still waits for the cut frame's body; the next reply is
    // taken as that body and fails its checks, the one after goes through.
    bench.port().Deliver(kVersionReply);
    bench.Advance(5ms);
    EXPECT_EQ(Status(), "");
    bench.port().Deliver(kVersionReply);
    bench.Advance(5ms);
    EXPECT_EQ(Status(), kVersionText);
}

}  // namespace
}  // namespace gimbal
