/*
 * Finds frames in a byte stream. FrameScanner keeps its unread bytes between start_ and size_:
 * Feed calls Refill to add input, then Next until that asks for more. FrameFollower stores no
 * frame and only counts its place, checking neither sum nor trailer.
 */
#include "core/link/frame_scanner.h"

#include <algorithm>
#include <cstring>

namespace gimbal::frame {

std::size_t FrameScanner::Refill(std::span<const std::uint8_t> bytes) {
    if (start_ > 0) {
        // Source and target may overlap, hence memmove. The move also changes the bytes under
        // spans handed out earlier, so a callback must not keep its frame.
        std::memmove(buffer_.data(), buffer_.data() + start_, size_ - start_);
        size_ -= start_;
        start_ = 0;
    }
    const std::size_t n = std::min(bytes.size(), buffer_.size() - size_);
    std::copy_n(bytes.data(), n, buffer_.data() + size_);
    size_ += n;
    return n;
}

FrameScanner::Found FrameScanner::Next() {
    for (;;) {
        while (start_ < size_ && buffer_[start_] != kHeader1) ++start_;
        const std::size_t avail = size_ - start_;
        // A lone AA stays buffered, since its 55 may come with the next read.
        if (avail < 2) return {Found::Kind::more, {}};
        const std::uint8_t* f = buffer_.data() + start_;
        if (f[1] != kHeader2) {
            // This was no header, so it is passed over without being reported as bad. In AA AA 55
            // the second AA becomes the new start.
            ++start_;
            continue;
        }
        if (avail < 4) return {Found::Kind::more, {}};
        const int length = DeclaredLength(f);
        if (length < min_length_ || length + 2 > kMaxFrame) {
            ++start_;
            return {Found::Kind::bad, {}};
        }
        const auto frame_size = static_cast<std::size_t>(length) + 2;
        if (avail < frame_size) return {Found::Kind::more, {}};
        const std::span<const std::uint8_t> candidate(f, frame_size);
        if (!Verify(candidate)) {
            ++start_;
            return {Found::Kind::bad, {}};
        }
        start_ += frame_size;
        return {Found::Kind::frame, candidate};
    }
}

FrameFollower::Position FrameFollower::Push(std::uint8_t b) {
    if (size_ > 0) {
        // Inside a frame whose length is known: only its end frees the stream.
        const Position at{++index_, size_};
        // The position was taken before this reset, so the caller still sees the last byte. For L
        // = 5 the size is 7 and the frame ends at index 6.
        if (index_ == size_ - 1) {
            index_ = -1;
            size_ = 0;
        }
        return at;
    }
    // Here index_ is that of the last header or length byte accepted, or -1 while hunting for AA.
    switch (index_) {
        case -1:
            if (b == kHeader1) index_ = 0;
            return {index_, 0};
        case 0:
            // AA AA 55: the second AA may be the header's start.
            if (b == kHeader2) return {index_ = 1, 0};
            index_ = b == kHeader1 ? 0 : -1;
            return {index_, 0};
        case 1:
            low_ = b;
            return {index_ = 2, 0};
        default: {
            const int length = low_ | (b << 8);
            if (length < kMinLength) {
                index_ = -1;
                return {};
            }
            index_ = 3;
            size_ = length + 2;
            return {index_, size_};
        }
    }
}

}  // namespace gimbal::frame
