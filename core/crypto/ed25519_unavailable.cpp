// No Ed25519 in this build (the page's core; the browser verifies with its
// own): every caller is told so and refuses a signed catalogue rather than
// trusting it.
#include "core/crypto/ed25519.h"

namespace gimbal {

bool Ed25519Available() {
    return false;
}

std::optional<Ed25519Seed> Ed25519NewSeed() {
    return std::nullopt;
}

std::optional<Ed25519PublicKey> Ed25519PublicOf(const Ed25519Seed&) {
    return std::nullopt;
}

std::optional<Ed25519Signature> Ed25519Sign(const Ed25519Seed&, std::span<const std::uint8_t>) {
    return std::nullopt;
}

bool Ed25519Verify(const Ed25519PublicKey&, std::span<const std::uint8_t>,
                   const Ed25519Signature&) {
    return false;
}

}  // namespace gimbal
