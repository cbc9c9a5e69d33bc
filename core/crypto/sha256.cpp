/*
 * Writes a digest as text, two digits per byte with leading zeros kept: 0x0a becomes "0a".
 */
#include "core/crypto/sha256.h"

namespace gimbal {

std::string ToHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace gimbal
