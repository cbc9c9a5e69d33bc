// The browser offers SHA-256 only as a promise (SubtleCrypto), which the
// core's synchronous call cannot wait for; the page shows no digest, so a
// loaded file here carries none.
#include "core/crypto/sha256.h"

namespace gimbal {

std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t>) {
    return std::nullopt;
}

}  // namespace gimbal
