#pragma once
// SHA-256 behind one function: the platform's own library does the work
// (nettle on Linux, BCrypt on Windows).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gimbal {

using Sha256Digest = std::array<std::uint8_t, 32>;

// None only when the system library refuses (Windows without its
// cryptography provider) or the platform has no synchronous one (the
// browser); nettle cannot fail.
std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes);

// Lower-case hex, 64 characters.
std::string ToHex(const Sha256Digest& digest);

}  // namespace gimbal
