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

#include "core/link/frame_scanner.h"
#include "sim/calibration_responder.h"
#include "sim/device_endpoint.h"

namespace gimbal::sim {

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
    // The versions the gimbal reads back once an upgrade has completed: the
    // device never sees the file's trailer, so it is told what it holds now.
    std::optional<GimbalVersions> versions_after_upgrade = std::nullopt;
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

    void HandleFrame(std::span<const std::uint8_t> frame, Micros now);
    void OnStartCommand(const std::uint8_t* payload, int payload_len, Micros now);
    void OnPacket(const std::uint8_t* payload, int payload_len, Micros now);
    void OnBadFrame(Micros now);
    // Runs the session's next action, scheduled for `at`.
    void TakeStep(Micros at);
    void SendRequest(Micros at);
    // No usable answer came to the outstanding request by `now`.
    void OnAnswerMissing(Micros now);
    void NextBoard(Micros now);
    // Every board holds its image.
    void Complete();
    void ResetSession();
    // Frames `payload` and queues it for `earliest` or later; returns when it goes.
    Micros Queue(std::span<const std::uint8_t> payload, Micros earliest);

    DeviceConfig config_;
    CalibrationResponder calibration_;
    // Frames shorter than a board id and a code carry nothing to answer.
    frame::FrameScanner decoder_{frame::kMinLength + 2};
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

}  // namespace gimbal::sim
