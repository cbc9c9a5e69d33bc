#pragma once
// The simulated three-board gimbal, seen from the link: it answers the start
// command, fetches the firmware packet by packet the way each firmware kind
// needs, relays the progress of the boards it feeds itself, and answers the
// calibration command set. It keeps no real time: every call carries the
// device's `now`, and NextWakeup says when it wants to act again.
//
// Fetch order per kind (payload byte 2 of the start command):
//   3          ID3 fetches the image (0xE3), then reports ID2 and ID1 (0xE5)
//   2          ID2 fetches the image, then reports ID1
//   0x11       ID3 fetches its own image
//   0x12, 0x13 ID3, ID2, ID1 each fetch their own image
// The packet counts come from the start command.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "sim/calibration_responder.h"
#include "sim/device_endpoint.h"

namespace gimbal::sim {

// Finds verified link frames in a byte stream that may carry noise, cut
// frames or corrupted bytes. After a candidate frame fails its trailer or
// checksum, the search resumes at the byte after its header.
class DeviceFrameDecoder {
  public:
    // Larger than any frame the host builds (1067 bytes).
    static constexpr std::size_t kMaxFrame = 1200;
    static constexpr int kMinLength = 6;  // board id and code at least

    // Calls on_frame(const uint8_t* frame, int frame_len) for each verified
    // frame and on_bad() for each candidate that failed its checks.
    template <typename OnFrame, typename OnBad>
    void Feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame, OnBad&& on_bad);
    void Reset() { buffer_.clear(); }
    std::size_t Pending() const { return buffer_.size(); }

  private:
    std::vector<std::uint8_t> buffer_;
};

struct DeviceConfig {
    // The answer to the start command: 0xFF accepts, 1 or 2 refuse; any other
    // value is an answer the host ignores.
    std::uint8_t start_reply = 0xFF;
    // Never answer the start command.
    bool silent = false;
    // This board (1..3) reports a failed flash erase (0xE7 with 1) when its
    // turn comes; 0: no failure.
    int erase_fail_board = 0;
    // The session falls silent when it reaches this step of its order, a
    // board's fetch or relay (0: right after the acceptance); -1: never.
    int stall_before_step = -1;

    // Pace. The host loses whatever arrives behind a frame in the same
    // read, and samples the progress only at its 50 ms tick: the device's
    // frames never come closer than one tick, and a board's last count is
    // left alone for two ticks before the next board speaks. Within a board
    // the device asks for the next packet at once, so the host's own pause
    // after a served packet (150 ms, or --pace) sets the speed.
    Micros answer_delay{10'000};        // start command and calibration answers
    Micros response_gap{1'000};         // after a packet, before asking for the next
    Micros board_gap{100'000};          // after the acceptance and after each board
    Micros min_frame_gap{60'000};       // between any two frames of the device
    Micros request_timeout{1'000'000};  // ask again when no answer came
    int max_retries = 10;               // then give the session up
};

class GimbalDevice : public DeviceEndpoint {
  public:
    enum class Phase { idle, running, done, refused, erase_failed, stalled, gave_up };

    explicit GimbalDevice(DeviceConfig config = {});

    void SetSink(Sink sink) override { sink_ = std::move(sink); }
    void Receive(std::span<const std::uint8_t> bytes, Micros now) override;
    void Advance(Micros now) override;
    Micros NextWakeup() const override;

    DeviceConfig& config() { return config_; }
    CalibrationResponder& calibration() { return calibration_; }

    // What board 1, 2 or 3 has received (relayed boards get the fetched image
    // when their report reaches the end).
    std::span<const std::uint8_t> StoredImage(int board) const;
    // The payload of the last start command, bytes 0.. (board id, 0xE0, ...).
    const std::vector<std::uint8_t>& LastStartPayload() const { return start_payload_; }

    Phase phase() const { return phase_; }
    int start_commands() const { return start_commands_; }
    int requests() const { return requests_; }      // 0xE3 requests sent, repeats included
    int rerequests() const { return rerequests_; }  // repeats after a bad or missing answer
    int bad_frames() const { return bad_frames_; }  // candidates that failed their checks

  private:
    struct Step {
        int board;
        bool fetch;  // false: report a relayed board's progress
        std::uint32_t count;
    };
    struct Outgoing {
        Micros due;
        std::vector<std::uint8_t> frame;
    };

    void HandleFrame(const std::uint8_t* frame, int frame_len, Micros now);
    void OnStartCommand(const std::uint8_t* payload, int payload_len, Micros now);
    void OnPacket(const std::uint8_t* payload, int payload_len, Micros now);
    void OnBadFrame(Micros now);
    // Runs the session's next action, scheduled for `at`.
    void TakeStep(Micros at);
    void SendRequest(Micros at);
    // No usable answer came to the outstanding request by `now`.
    void OnAnswerMissing(Micros now);
    void NextBoard(Micros now);
    void ResetSession();
    // Frames `payload` and queues it for `earliest` or later; returns when it goes.
    Micros Queue(std::span<const std::uint8_t> payload, Micros earliest);

    DeviceConfig config_;
    CalibrationResponder calibration_;
    DeviceFrameDecoder decoder_;
    Sink sink_;

    std::deque<Outgoing> outgoing_;
    Micros last_due_ = Micros::min();

    Phase phase_ = Phase::idle;
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    bool in_step_ = false;     // the current step has begun (erase done)
    std::uint32_t index_ = 0;  // packet wanted, or report to send next
    int retries_ = 0;
    bool awaiting_ = false;  // a request is out and unanswered
    Micros deadline_ = Micros::max();
    std::optional<Micros> step_at_;
    int fetching_board_ = 0;  // the board that takes in a single image

    std::array<std::vector<std::uint8_t>, 3> images_;
    std::vector<std::uint8_t> start_payload_;
    int start_commands_ = 0;
    int requests_ = 0;
    int rerequests_ = 0;
    int bad_frames_ = 0;
};

template <typename OnFrame, typename OnBad>
void DeviceFrameDecoder::Feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame,
                              OnBad&& on_bad) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t start = 0;
    for (;;) {
        while (start < buffer_.size() && buffer_[start] != 0xAA) ++start;
        const std::size_t avail = buffer_.size() - start;
        if (avail < 2) break;
        const std::uint8_t* f = buffer_.data() + start;
        if (f[1] != 0x55) {
            ++start;
            continue;
        }
        if (avail < 4) break;
        const int length = f[2] | (f[3] << 8);
        if (length < kMinLength || static_cast<std::size_t>(length) + 2 > kMaxFrame) {
            on_bad();
            ++start;
            continue;
        }
        if (avail < static_cast<std::size_t>(length) + 2) break;
        std::uint8_t sum = 0;
        for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + f[i]);
        if (f[length + 1] != 0xFF || sum != f[length]) {
            on_bad();
            ++start;
            continue;
        }
        on_frame(f, length + 2);
        start += static_cast<std::size_t>(length) + 2;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace gimbal::sim
