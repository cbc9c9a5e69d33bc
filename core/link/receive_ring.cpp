/*
 * A fixed ring of bytes, first in, first out; count_ tells a full ring from an empty one, since
 * write_ equals read_ in both.
 */
#include "core/link/receive_ring.h"

namespace gimbal {

bool ReceiveRing::PushReceiveByte(std::uint8_t b) {
    if (count_ == kSize) return false;
    data_[write_] = b;
    write_ = (write_ + 1) % kSize;
    ++count_;
    return true;
}

std::uint8_t ReceiveRing::PopReceiveByte() {
    const std::uint8_t b = data_[read_];
    read_ = (read_ + 1) % kSize;
    --count_;
    return b;
}

void ReceiveRing::ClearReceiveRing() {
    write_ = 0;
    read_ = 0;
    count_ = 0;
}

}  // namespace gimbal
