/*
 * Hashes the whole input in one pass with nettle's init, update and digest calls, which must run
 * in that order.
 */
#include <nettle/sha2.h>

#include "core/crypto/sha256.h"

namespace gimbal {

std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    Sha256Digest digest;
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

}  // namespace gimbal
