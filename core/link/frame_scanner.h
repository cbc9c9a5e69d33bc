#pragma once
// Finding frames in a byte stream. Two tools, for two kinds of reader:
//
// FrameScanner hands out whole verified frames from a stream that may carry
// noise, cut frames and damaged bytes, however it is split into reads. After
// a candidate fails its length, trailer or sum, the search resumes at the
// byte after its header, so a frame swallowed by a cut one is still found.
//
// FrameFollower tracks, byte by byte, where the stream stands within a frame
// by header and declared length alone, for code that must act on each byte as
// it passes (a line that damages one byte of a frame or counts frame ends).
//
// Both recognise AA AA 55 as a header and keep no allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/link/frame.h"

namespace gimbal::frame {

class FrameScanner {
  public:
    // Larger than any frame the host builds (1067 bytes).
    static constexpr int kMaxFrame = 1200;

    // Candidates with L below `min_length` count as bad: a reader that needs
    // fields (a board id and a code) can ask for them here.
    explicit FrameScanner(int min_length = kMinLength) : min_length_(min_length) {}

    // Calls on_frame(std::span<const std::uint8_t> frame) for each verified
    // frame and on_bad() for each candidate that failed its checks. Bytes of
    // an unfinished frame wait for the next call.
    template <typename OnFrame, typename OnBad>
    void Feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame, OnBad&& on_bad);
    void Reset() { start_ = size_ = 0; }
    // Bytes held back for the next Feed.
    std::size_t Pending() const { return size_ - start_; }

  private:
    struct Found {
        enum class Kind { more, frame, bad } kind;
        std::span<const std::uint8_t> frame;
    };
    // Takes the buffer's next frame or bad candidate, or says more is needed.
    Found Next();
    // Moves what is still pending to the front and takes in what fits of `bytes`.
    std::size_t Refill(std::span<const std::uint8_t> bytes);

    int min_length_;
    // An unfinished frame is shorter than kMaxFrame, so room for two always
    // leaves space for new bytes.
    std::array<std::uint8_t, 2 * kMaxFrame> buffer_{};
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

class FrameFollower {
  public:
    struct Position {
        // Index of the byte within the frame being followed; -1 outside one.
        // Header and length bytes get their index before the frame is sure.
        int index = -1;
        // The frame's whole size (L + 2) once the length is known, else 0.
        int size = 0;
        bool ends_frame() const { return size > 0 && index == size - 1; }
    };

    // Where `b`, the next byte of the stream, stands.
    Position Push(std::uint8_t b);

  private:
    int index_ = -1;
    int low_ = 0;
    int size_ = 0;
};

template <typename OnFrame, typename OnBad>
void FrameScanner::Feed(std::span<const std::uint8_t> bytes, OnFrame&& on_frame, OnBad&& on_bad) {
    do {
        bytes = bytes.subspan(Refill(bytes));
        for (;;) {
            const Found found = Next();
            if (found.kind == Found::Kind::more) break;
            if (found.kind == Found::Kind::frame)
                on_frame(found.frame);
            else
                on_bad();
        }
    } while (!bytes.empty());
}

}  // namespace gimbal::frame
