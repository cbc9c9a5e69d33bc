/*
 * Plays the gimbal's side of an upgrade and of calibration on simulated time. A start command
 * becomes a list of steps, one per board, which TakeStep works through by requesting packets from
 * the host or by reporting a relayed copy. Frames are queued with a due time and reach the sink
 * only from Advance, so the caller must keep calling it at the times NextWakeup gives. The phase,
 * the current step and the answer deadline are shared by the handlers and decide which packets are
 * accepted.
 */
#include "sim/gimbal_device.h"

#include <algorithm>
#include <iterator>

#include "core/link/frame.h"
#include "core/upgrade/upgrade_codes.h"

namespace gimbal::sim {
namespace {

using upgrade::kCmdEraseReport;
using upgrade::kCmdPacket;
using upgrade::kCmdRelayProgress;
using upgrade::kCmdStart;
using upgrade::kEraseFailed;
using upgrade::kStartAccepted;
constexpr std::uint8_t kRefusedUnknownKind = 1;
constexpr int kPacketHeader = 5;  // board, code, index, data length (2)

// A board that holds all its data and hears no end packet after this many
// requests for it moves on: the host answers the end packet of a single
// image only once, because it leaves the transfer state with it.
constexpr int kEndRequestsBeforeMovingOn = 3;

}  // namespace

GimbalDevice::GimbalDevice(DeviceConfig config) : config_(config) {}

// Boards count from 1, and other ids give an empty span. The span points into the stored image, so
// a further packet or start command can invalidate it.
std::span<const std::uint8_t> GimbalDevice::StoredImage(int board) const {
    if (board < 1 || board > 3) return {};
    return images_[static_cast<std::size_t>(board - 1)];
}

void GimbalDevice::Receive(std::span<const std::uint8_t> bytes, Micros now) {
    decoder_.Feed(
        bytes, [&](std::span<const std::uint8_t> frame) { HandleFrame(frame, now); },
        [&] { OnBadFrame(now); });
}

void GimbalDevice::Advance(Micros now) {
    // One event can make another due before `now`, so passes repeat until one finds nothing to do.
    for (;;) {
        bool acted = false;
        if (step_at_ && *step_at_ <= now) {
            // The step runs at its planned time, not at `now`, so a late call does not shift the
            // schedule. It is cleared first because TakeStep may plan the next one.
            const Micros at = *step_at_;
            step_at_.reset();
            TakeStep(at);
            acted = true;
        }
        if (awaiting_ && deadline_ <= now) {
            OnAnswerMissing(deadline_);
            acted = true;
        }
        while (!outgoing_.empty() && outgoing_.front().due <= now) {
            // The frame leaves the queue before the sink runs, so a sink that calls back into the
            // device cannot disturb it.
            const std::vector<std::uint8_t> frame = std::move(outgoing_.front().frame);
            outgoing_.pop_front();
            if (sink_) sink_(frame);
            acted = true;
        }
        if (!acted) return;
    }
}

Micros GimbalDevice::NextWakeup() const {
    Micros next = Micros::max();
    if (!outgoing_.empty()) next = outgoing_.front().due;
    if (step_at_) next = std::min(next, *step_at_);
    if (awaiting_) next = std::min(next, deadline_);
    return next;
}

Micros GimbalDevice::Queue(std::span<const std::uint8_t> payload, Micros earliest) {
    Micros due = earliest;
    // Keeps the minimum gap between frames, and with it the queue in order of due time, as Advance
    // looks only at the front. With the last frame due at 100 and a gap of 20, a frame wanted at
    // 110 goes out at 120.
    if (last_due_ != Micros::min()) due = std::max(due, last_due_ + config_.min_frame_gap);
    outgoing_.push_back({due, frame::Encode(payload)});
    last_due_ = due;
    return due;
}

void GimbalDevice::HandleFrame(std::span<const std::uint8_t> frame, Micros now) {
    const std::uint8_t* payload = frame.data() + frame::kPayloadOffset;
    const int payload_len = static_cast<int>(frame.size()) - frame::kOverhead;
    const std::uint8_t code = payload[1];
    if (code == kCmdStart) {
        OnStartCommand(payload, payload_len, now);
    } else if (code == kCmdPacket) {
        OnPacket(payload, payload_len, now);
    } else if (CalibrationResponder::IsCalibrationCode(code)) {
        if (auto reply = calibration_.Answer(frame.data(), static_cast<int>(frame.size())))
            Queue(*reply, now + config_.answer_delay);
    }
}

void GimbalDevice::ResetSession() {
    steps_.clear();
    step_ = 0;
    in_step_ = false;
    index_ = 0;
    retries_ = 0;
    awaiting_ = false;
    deadline_ = Micros::max();
    step_at_.reset();
    fetching_board_ = 0;
    // Unsent frames of the old session are dropped, but last_due_ stays, so the next answer still
    // keeps its gap from the last frame queued.
    outgoing_.clear();
    for (auto& image : images_) image.clear();
}

void GimbalDevice::OnStartCommand(const std::uint8_t* payload, int payload_len, Micros now) {
    ++start_commands_;
    start_payload_.assign(payload, payload + payload_len);
    if (config_.silent) return;
    // Every start command begins a new session, also one repeated because
    // the host never heard the answer to the first.
    ResetSession();

    const int kind = payload_len >= 3 ? payload[2] : -1;
    auto count = [&](int at) -> std::uint32_t { return at < payload_len ? payload[at] : 0u; };
    bool known = true;
    // One image for several boards: kind 3 fetches for board 3 and relays to 2, then 1; kind 2
    // fetches for board 2 and relays to 1. Each step has the same packet count.
    if ((kind == 3 || kind == 2) && payload_len >= 8) {
        const std::uint32_t p = count(7);
        fetching_board_ = kind == 3 ? 3 : 2;
        steps_.push_back({fetching_board_, true, p});
        if (kind == 3) steps_.push_back({2, false, p});
        steps_.push_back({1, false, p});
    } else if (kind >= 0x11 && kind <= 0x13 && payload_len >= 10) {
        // Bytes 7..9 are the packet counts of ID1, ID2, ID3; ID3 fetches first.
        steps_.push_back({3, true, count(9)});
        if (kind != 0x11) {
            steps_.push_back({2, true, count(8)});
            steps_.push_back({1, true, count(7)});
        }
    } else {
        known = false;
    }

    const std::uint8_t reply = known ? config_.start_reply : kRefusedUnknownKind;
    const std::uint8_t answer[] = {0x00, kCmdStart, reply};
    const Micros sent = Queue(answer, now + config_.answer_delay);
    if (reply == kStartAccepted) {
        phase_ = Phase::running;
        // Timed from when the answer is due, so the first request cannot overtake it.
        step_at_ = sent + config_.board_gap;
    } else {
        steps_.clear();
        phase_ = (reply == 1 || reply == 2) ? Phase::refused : Phase::idle;
    }
}

void GimbalDevice::TakeStep(Micros at) {
    if (phase_ != Phase::running) return;
    if (step_ >= steps_.size()) {
        Complete();
        return;
    }
    const Step s = steps_[step_];
    // True only on the first call for a board, so a configured stall or erase failure strikes
    // before its first request or report. Steps count from 0: a stall before step 1 stops the run
    // at the second board.
    if (!in_step_) {
        if (config_.stall_before_step >= 0 &&
            static_cast<std::size_t>(config_.stall_before_step) == step_) {
            phase_ = Phase::stalled;
            return;
        }
        if (config_.erase_fail_board == s.board) {
            const std::uint8_t report[] = {static_cast<std::uint8_t>(s.board), kCmdEraseReport,
                                           kEraseFailed};
            Queue(report, at);
            phase_ = Phase::erase_failed;
            return;
        }
        in_step_ = true;
        index_ = 0;
        retries_ = 0;
    }
    if (s.fetch) {
        SendRequest(at);
        return;
    }

    // Relay: the fetching board passes the image on and reports each packet.
    const std::uint8_t report[] = {static_cast<std::uint8_t>(s.board), kCmdRelayProgress,
                                   static_cast<std::uint8_t>(index_ & 0xFF)};
    const Micros sent = Queue(report, at);
    // Reports run from 0 to the count inclusive: a count of 3 gives 0, 1, 2, 3 and then the
    // repeated 3.
    if (index_ < s.count) {
        ++index_;
        step_at_ = sent;
        return;
    }
    // The last report is said twice: nothing tells the board it arrived, and
    // a lost one would leave the host waiting for its watchdog. A repeat
    // changes nothing on the host.
    const Micros repeated = Queue(report, sent);
    // The relayed board gets its image whole, once its last report is queued; until then it is
    // empty.
    if (fetching_board_ >= 1)
        images_[static_cast<std::size_t>(s.board - 1)] =
            images_[static_cast<std::size_t>(fetching_board_ - 1)];
    NextBoard(repeated);
}

void GimbalDevice::SendRequest(Micros at) {
    const Step& s = steps_[step_];
    const std::uint8_t request[] = {static_cast<std::uint8_t>(s.board), kCmdPacket,
                                    static_cast<std::uint8_t>(index_ & 0xFF)};
    const Micros sent = Queue(request, at);
    ++requests_;
    awaiting_ = true;
    // The time-out starts when the request is due out, not when it is queued. The index is
    // untouched, so a repeat asks for the same packet.
    deadline_ = sent + config_.request_timeout;
}

void GimbalDevice::NextBoard(Micros now) {
    in_step_ = false;
    awaiting_ = false;
    deadline_ = Micros::max();
    ++step_;
    if (step_ >= steps_.size()) {
        Complete();
        return;
    }
    step_at_ = now + config_.board_gap;
}

void GimbalDevice::Complete() {
    phase_ = Phase::done;
    if (!config_.versions_after_upgrade) return;
    // Later read-version commands answer from these readings, and so show the new versions.
    CalibrationReadings& r = calibration_.readings;
    const GimbalVersions& v = *config_.versions_after_upgrade;
    std::copy(std::begin(v.hardware), std::end(v.hardware), std::begin(r.hardware_version));
    std::copy(std::begin(v.firmware), std::end(v.firmware), std::begin(r.firmware_version));
}

void GimbalDevice::OnPacket(const std::uint8_t* payload, int payload_len, Micros now) {
    if (phase_ != Phase::running || !awaiting_ || step_ >= steps_.size()) return;
    const Step& s = steps_[step_];
    // Only the low byte of the index travels, so only that is compared.
    if (!s.fetch || payload_len < kPacketHeader || payload[0] != s.board ||
        payload[2] != (index_ & 0xFF))
        return;  // not the answer to the request outstanding: a late duplicate
    const int data_len = payload[3] | (payload[4] << 8);
    if (payload_len != kPacketHeader + data_len) {
        OnBadFrame(now);
        return;
    }
    awaiting_ = false;
    deadline_ = Micros::max();
    retries_ = 0;
    // An empty packet is the end packet and finishes the board.
    if (data_len == 0) {
        NextBoard(now);
        return;
    }
    auto& image = images_[static_cast<std::size_t>(s.board - 1)];
    image.insert(image.end(), payload + kPacketHeader, payload + kPacketHeader + data_len);
    ++index_;
    // in_step_ is still set, so the next TakeStep goes straight to requesting the new index.
    step_at_ = now + config_.response_gap;
}

void GimbalDevice::OnBadFrame(Micros now) {
    ++bad_frames_;
    // Most likely the answer itself arrived damaged: ask again now rather
    // than a whole time-out later (the host reads the request after its pause).
    if (awaiting_) deadline_ = std::min(deadline_, now + config_.response_gap);
}

void GimbalDevice::OnAnswerMissing(Micros now) {
    const Step& s = steps_[step_];
    ++retries_;
    // Checked before the general limit, since a missing end packet is no failure here: the third
    // miss moves on, provided max_retries is at least 2.
    if (index_ == s.count && retries_ >= kEndRequestsBeforeMovingOn) {
        NextBoard(now);
        return;
    }
    // With max_retries at 5, the first request and five repeats go out, and the sixth miss gives
    // up. Clearing awaiting_ keeps Advance from finding the same deadline again.
    if (retries_ > config_.max_retries) {
        awaiting_ = false;
        deadline_ = Micros::max();
        phase_ = Phase::gave_up;
        return;
    }
    ++rerequests_;
    SendRequest(now);
}

}  // namespace gimbal::sim
