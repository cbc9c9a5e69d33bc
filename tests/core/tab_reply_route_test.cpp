// The window's tabs choose where a verified frame goes: the upgrade page
// to the upgrade, the calibration pages to the command set.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::PresenterBench;
using Bytes = std::vector<std::uint8_t>;

const Bytes kVersionReply = frame::Encode({0x03, 0x34, 5, 1, 20, 2});
constexpr const char* kVersionText = "\nHardware Ver.:1.005   \nFirmware Ver.:2.020";

Bytes PacketRequest(std::uint8_t index) {
    return frame::Encode({0x02, 0xE3, index});
}

class TabReplyRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.core->InitMainWindow();
        bench.core->OnBnClickedOpenSerial();
        ASSERT_TRUE(bench.core->device().link().is_open());
        // Notifications do the reading; the poll waits for a backlog.
        ASSERT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE));
    }
    std::string Status() const { return bench.view.Text(Page::Setting, idc::Status); }

    PresenterBench bench;
};

TEST_F(TabReplyRouteTest, TheSelectedTabChoosesTheHandler) {
    struct Case {
        int tab;
        bool to_calibration;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.tab);
        bench.core->OnTcnSelchangeTab(c.tab);
        bench.view.texts.clear();
        // A calibration reply and a packet request, each alone in a tick.
        bench.port().Deliver(kVersionReply);
        bench.Advance(5ms);
        EXPECT_EQ(Status(), c.to_calibration ? kVersionText : "");
        bench.port().Deliver(PacketRequest(0));
        bench.Advance(5ms);
        // Only the upgrade handler serves it, and then pauses receiving.
        EXPECT_EQ(bench.core->receive_paused(), !c.to_calibration);
        bench.Advance(200ms);
        EXPECT_FALSE(bench.core->receive_paused());
    }
}

}  // namespace
}  // namespace gimbal
