#pragma once
// The upgrade command set, shared by the host's procedure and the simulated
// gimbal that answers it.
#include <cstdint>

namespace gimbal::upgrade {

inline constexpr std::uint8_t kCmdStart = 0xE0;          // host: start; device: its answer
inline constexpr std::uint8_t kCmdPacket = 0xE3;         // device: request; host: the packet
inline constexpr std::uint8_t kCmdRelayProgress = 0xE5;  // device: progress of a board it feeds
inline constexpr std::uint8_t kCmdEraseReport = 0xE7;    // device: result of a flash erase

inline constexpr std::uint8_t kStartAccepted = 0xFF;  // any other answer refuses
inline constexpr std::uint8_t kEraseFailed = 1;

}  // namespace gimbal::upgrade
