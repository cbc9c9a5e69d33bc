#pragma once
// How an image travels: packets of at most 1056 bytes, then an end packet.
#include <cstdint>

namespace gimbal {

inline constexpr std::uint32_t kPacketSize = 1056;
// The packet index and counts are single bytes on the wire.
inline constexpr std::uint32_t kMaxDataPackets = 255;

struct PacketPlan {
    std::uint32_t size = 0;     // image bytes
    std::uint32_t full = 0;     // full packets
    std::uint32_t partial = 0;  // 1 if the image ends with a short packet

    std::uint32_t count() const { return full + partial; }  // P; index P is the end packet
    std::uint32_t offset(std::uint32_t index) const { return index * kPacketSize; }
    std::uint32_t length(std::uint32_t index) const {
        return index < full ? kPacketSize : size - full * kPacketSize;
    }
};

constexpr PacketPlan MakePacketPlan(std::uint32_t size) {
    const std::uint32_t full = size / kPacketSize;
    return {size, full, size > full * kPacketSize ? 1u : 0u};
}

}  // namespace gimbal
