#pragma once
// The link frame: AA 55, length L = n + 4 (little-endian), n payload bytes,
// the 8-bit sum of the length and payload bytes, FF. No escaping.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace gimbal::frame {

inline constexpr std::uint8_t kHeader1 = 0xAA;
inline constexpr std::uint8_t kHeader2 = 0x55;
inline constexpr std::uint8_t kTrailer = 0xFF;
inline constexpr int kPayloadOffset = 4;   // senders put the payload here
inline constexpr int kOverhead = 6;        // header 2, length 2, checksum 1, trailer 1
inline constexpr int kMaxPayload = 65531;  // L must fit in 16 bits
inline constexpr int kMinLength = 4;       // L of a frame with no payload

// Completes the frame in place around the payload at buf[4 .. 4 + n) and
// returns its length n + 6. `buf` must hold at least n + 6 bytes.
int EncodeInPlace(std::uint8_t* buf, int payload_len);

// The whole frame around `payload`, in a buffer of its own: for senders
// that build a frame now and then, never for the receive path.
std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> payload);
inline std::vector<std::uint8_t> Encode(std::initializer_list<std::uint8_t> payload) {
    return Encode(std::span<const std::uint8_t>(payload.begin(), payload.size()));
}

// Declared length L of an assembled frame (bytes 2 and 3).
inline int DeclaredLength(const std::uint8_t* frame) {
    return frame[2] | (frame[3] << 8);
}

// True when frame[L] is the 8-bit sum of frame[2 .. L - 1]. Reads L + 1 bytes.
bool VerifyFrameChecksum(const std::uint8_t* frame);

// True when `bytes` is exactly one frame: header, a length L >= kMinLength
// that accounts for every byte, the sum and the trailer.
bool Verify(std::span<const std::uint8_t> bytes);

}  // namespace gimbal::frame
