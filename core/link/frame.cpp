/*
 * Builds link frames and checks them; both sides sum from the length bytes up to the checksum's
 * place at index L.
 */
#include "core/link/frame.h"

namespace gimbal::frame {

int EncodeInPlace(std::uint8_t* buf, int payload_len) {
    const int length = payload_len + 4;
    buf[0] = kHeader1;
    buf[1] = kHeader2;
    buf[2] = static_cast<std::uint8_t>(length & 0xFF);
    buf[3] = static_cast<std::uint8_t>(length >> 8);
    std::uint8_t sum = 0;
    // The length bytes must be in place before the sum runs. Payload 01 gives L = 5, the sum 05 +
    // 00 + 01 = 06 and the 7-byte frame AA 55 05 00 01 06 FF.
    for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + buf[i]);
    buf[length] = sum;
    buf[length + 1] = kTrailer;
    return length + 2;
}

std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> buf(kPayloadOffset);
    buf.reserve(payload.size() + kOverhead);
    buf.insert(buf.end(), payload.begin(), payload.end());
    buf.resize(payload.size() + kOverhead);
    EncodeInPlace(buf.data(), static_cast<int>(payload.size()));
    return buf;
}

// Relies on the declared length, so the caller must know that L + 1 bytes are readable.
bool VerifyFrameChecksum(const std::uint8_t* frame) {
    const int length = DeclaredLength(frame);
    std::uint8_t sum = 0;
    for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum == frame[length];
}

bool Verify(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < static_cast<std::size_t>(kMinLength) + 2) return false;
    const std::uint8_t* f = bytes.data();
    const int length = DeclaredLength(f);
    // The size comparison must precede the trailer and checksum reads, which use L as an index.
    return f[0] == kHeader1 && f[1] == kHeader2 && length >= kMinLength &&
           static_cast<std::size_t>(length) + 2 == bytes.size() && f[length + 1] == kTrailer &&
           VerifyFrameChecksum(f);
}

}  // namespace gimbal::frame
