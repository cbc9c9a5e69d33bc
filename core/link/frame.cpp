#include "core/link/frame.h"

namespace gimbal::frame {

int EncodeInPlace(std::uint8_t* buf, int payload_len) {
    const int length = payload_len + 4;
    buf[0] = kHeader1;
    buf[1] = kHeader2;
    buf[2] = static_cast<std::uint8_t>(length & 0xFF);
    buf[3] = static_cast<std::uint8_t>(length >> 8);
    std::uint8_t sum = 0;
    for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + buf[i]);
    buf[length] = sum;
    buf[length + 1] = kTrailer;
    return length + 2;
}

bool VerifyFrameChecksum(const std::uint8_t* frame) {
    const int length = DeclaredLength(frame);
    std::uint8_t sum = 0;
    for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum == frame[length];
}

}  // namespace gimbal::frame
