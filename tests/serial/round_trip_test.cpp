// The main window's receive path over the real serial code: commands go out
// through _thread_com onto a pseudo-terminal, the simulated gimbal's wire
// carries them at line rate to a device that decodes them with the link's own
// parser, and its replies come back through the watcher's notification, the
// receive ring and the parser into the reply handler.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <time.h>

#include "core/dialog/main_window_core.h"
#include "core/link/frame.h"
#include "core/link/frame_parser.h"
#include "core/runtime/event_loop.h"
#include "sim/calibration_responder.h"
#include "sim/pty_wire.h"
#include "tests/support/recording_view.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;

// The ceiling of every wait for a reply: it only ends a hung test.
constexpr auto kHung = 30s;

// Answers the calibration command set; frames are found with the same ring
// and parser the host uses, fed one byte at a time so that no byte is
// discarded behind a frame.
class CalibrationDevice : public sim::DeviceEndpoint {
  public:
    void SetSink(Sink sink) override { sink_ = std::move(sink); }
    void Receive(std::span<const std::uint8_t> bytes, sim::Micros) override {
        for (std::uint8_t b : bytes) {
            ring_.PushReceiveByte(b);
            const std::uint8_t* frame = parser_.PollReceiveRing(ring_, state_);
            if (frame == nullptr) continue;
            ++commands;
            auto reply = responder.Answer(frame, frame::DeclaredLength(frame) + 2);
            if (!reply || !sink_) continue;
            std::uint8_t buf[64] = {};
            std::copy(reply->begin(), reply->end(), buf + frame::kPayloadOffset);
            const int len = frame::EncodeInPlace(buf, static_cast<int>(reply->size()));
            sink_(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(len)));
        }
    }
    void Advance(sim::Micros) override {}
    sim::Micros NextWakeup() const override { return sim::Micros::max(); }

    sim::CalibrationResponder responder;
    int commands = 0;

  private:
    Sink sink_;
    ReceiveRing ring_;
    ParserState state_;
    FrameAssembler parser_;
};

std::chrono::microseconds ProcessCpuTime() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

class RoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gimbal_.Start()) GTEST_SKIP() << "no pseudo-terminal: " << gimbal_.error();
        ports_.names = {gimbal_.device_path()};
        core_ = std::make_unique<MainWindowCore>(view_, loop_, ports_);
        notify_ = std::make_unique<PostingNotify>(
            loop_, [this] { core_->OnSerialData(); }, [this] { core_->OnSerialHangUp(); },
            [this] { core_->OnSerialWritten(); });
        core_->SetSerialNotify(notify_.get());
        loop_.SetTimerHandler([this](int id) { core_->OnTimer(id); });
        core_->EnumSerialPorts();
        core_->OnBnClickedOpenSerial();
        ASSERT_TRUE(core_->device().link().is_open())
            << (view_.boxes.empty() ? "" : view_.boxes.back().detail);
    }
    void TearDown() override {
        if (core_) core_.reset();  // closes the port before the wire goes
        gimbal_.Stop();
    }
    std::string Status() const { return view_.Text(Page::Setting, idc::Status); }
    int Int(Page page, int id) const {
        auto it = view_.ints.find({page, id});
        return it == view_.ints.end() ? -1 : it->second;
    }

    CalibrationDevice device_;
    sim::PtyGimbal gimbal_{device_};
    EventLoop loop_;
    testing::RecordingView view_;
    testing::StaticPorts ports_;
    std::unique_ptr<MainWindowCore> core_;
    std::unique_ptr<PostingNotify> notify_;
};

TEST_F(RoundTripTest, RepliesComeBackThroughWatcherRingAndParser) {
    core_->OnTcnSelchangeTab(1);
    core_->Click(*FindCalibrationCommand("read-version"));
    ASSERT_TRUE(loop_.RunUntil([&] { return !Status().empty(); }, kHung));
    EXPECT_EQ(Status(), "\nHardware Ver.:1.005   \nFirmware Ver.:2.020");

    core_->Click(*FindCalibrationCommand("read-acc"));
    ASSERT_TRUE(loop_.RunUntil([&] { return Status() == "Read Acc success"; }, kHung));
    EXPECT_EQ(Int(Page::Setting, idc::AccX), 4);
    EXPECT_EQ(Int(Page::Setting, idc::AccY), -12);
    EXPECT_EQ(Int(Page::Setting, idc::AccZ), 1000);

    core_->OnTcnSelchangeTab(2);
    core_->Click(*FindCalibrationCommand("joystick-up"));
    ASSERT_TRUE(loop_.RunUntil(
        [&] {
            return view_.ints.count({Page::CalibrBotton, idc::Value1}) != 0;
        },
        kHung));
    EXPECT_EQ(Int(Page::CalibrBotton, idc::Value1), 120);
    EXPECT_EQ(gimbal_.counters().frames_to_host, 3u);
}

TEST_F(RoundTripTest, PulledCableIsReportedAndNothingSpins) {
    gimbal_.HangUp();
    ASSERT_TRUE(loop_.RunUntil([&] { return core_->hung_up(); }, kHung));
    // The session closed the port on the loss; the watcher is gone and
    // nothing else may burn the processor.
    const auto before = ProcessCpuTime();
    loop_.RunFor(300ms);
    EXPECT_LT(ProcessCpuTime() - before, 60ms);
    // Not by a click: that would open the terminal's name again, which
    // another test's new terminal may have taken by now.
    EXPECT_FALSE(core_->device().link().is_open());
    EXPECT_EQ(view_.Text(Page::Main, idc::OpenSerial), "Open Serial");
}

}  // namespace
}  // namespace gimbal
