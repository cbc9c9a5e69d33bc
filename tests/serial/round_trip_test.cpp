// A device session's receive path over the real serial code: commands go out
// through _thread_com onto a pseudo-terminal, the simulated gimbal's wire
// carries them at line rate to a device that decodes them with the link's own
// parser, and its replies come back through the watcher's notification, the
// receive ring and the parser into the reply handler.
#include <array>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <time.h>

#include "core/calibration/calibration_procedure.h"
#include "core/device/device_session.h"
#include "core/link/frame.h"
#include "core/link/frame_parser.h"
#include "core/runtime/event_loop.h"
#include "core/serial/posting_notify.h"
#include "sim/calibration_responder.h"
#include "sim/pty_wire.h"
#include "tests/support/recording_listener.h"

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
        session_ = std::make_unique<DeviceSession>(loop_);
        notify_ = std::make_unique<PostingNotify>(
            loop_, [this] { session_->OnSerialData(); }, [this] { session_->OnSerialHangUp(); },
            [this] { session_->OnSerialWritten(); });
        session_->SetSerialNotify(notify_.get());
        session_->AddListener(&listener_);
        session_->SetReplyRoute(ReplyRoute::calibration);
        loop_.SetTimerHandler([this](int id) { session_->OnTimer(id); });
        ASSERT_TRUE(session_->Open(gimbal_.device_path())) << session_->last_error().Describe();
    }
    void TearDown() override {
        if (session_) session_.reset();  // closes the port before the wire goes
        gimbal_.Stop();
    }
    // Sends the row `name` and waits for its reply (none: an empty one).
    CalibrationReply Ask(const char* name) {
        const std::size_t before = listener_.replies.size();
        session_->Calibrate(*FindCalibrationCommand(name));
        const bool replied =
            loop_.RunUntil([&] { return listener_.replies.size() > before; }, kHung);
        EXPECT_TRUE(replied) << name;
        return replied ? listener_.replies.back() : CalibrationReply{};
    }

    CalibrationDevice device_;
    sim::PtyGimbal gimbal_{device_};
    EventLoop loop_;
    testing::RecordingListener listener_;
    std::unique_ptr<DeviceSession> session_;
    std::unique_ptr<PostingNotify> notify_;
};

TEST_F(RoundTripTest, RepliesComeBackThroughWatcherRingAndParser) {
    EXPECT_EQ(CalibrationStatusText(Ask("read-version"), Language::English),
              "\nHardware Ver.:1.005   \nFirmware Ver.:2.020");

    const CalibrationReply acc = Ask("read-acc");
    EXPECT_EQ(CalibrationStatusText(acc, Language::English), "Read Acc success");
    ASSERT_EQ(acc.reading_count, 3);
    EXPECT_EQ(acc.readings, (std::array<int, 3>{4, -12, 1000}));

    const CalibrationReply up = Ask("joystick-up");
    ASSERT_EQ(up.reading_count, 1);
    EXPECT_EQ(up.readings[0], 120);
    EXPECT_EQ(gimbal_.counters().frames_to_host, 3u);
}

TEST_F(RoundTripTest, PulledCableIsReportedAndNothingSpins) {
    gimbal_.HangUp();
    ASSERT_TRUE(loop_.RunUntil([&] { return session_->hung_up(); }, kHung));
    // The session closed the port on the loss; the watcher is gone and
    // nothing else may burn the processor.
    const auto before = ProcessCpuTime();
    loop_.RunFor(300ms);
    EXPECT_LT(ProcessCpuTime() - before, 60ms);
    // Not by an open: that would open the terminal's name again, which
    // another test's new terminal may have taken by now.
    EXPECT_FALSE(session_->link().is_open());
    EXPECT_EQ(listener_.devices_lost, 1);
}

}  // namespace
}  // namespace gimbal
