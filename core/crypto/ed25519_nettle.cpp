/*
 * Provides the Ed25519 functions through nettle, with seeds drawn from the kernel by getrandom.
 * Only seed creation can fail here; the other optional results are always filled.
 */
#include <cerrno>

#include <nettle/eddsa.h>
#include <sys/random.h>

#include "core/crypto/ed25519.h"

namespace gimbal {

bool Ed25519Available() {
    return true;
}

std::optional<Ed25519Seed> Ed25519NewSeed() {
    Ed25519Seed seed;
    std::size_t done = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues at the first unfilled byte: after 20 bytes it asks for the other 12. Any other
    // failure yields no seed rather than a partly filled one.
    while (done < seed.size()) {
        const ssize_t n = getrandom(seed.data() + done, seed.size() - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return seed;
}

std::optional<Ed25519PublicKey> Ed25519PublicOf(const Ed25519Seed& seed) {
    Ed25519PublicKey key;
    ed25519_sha512_public_key(key.data(), seed.data());
    return key;
}

std::optional<Ed25519Signature> Ed25519Sign(const Ed25519Seed& seed,
                                            std::span<const std::uint8_t> message) {
    // Nettle's signing call wants the public key beside the seed, so it is derived anew for each
    // signature.
    const auto key = Ed25519PublicOf(seed);
    Ed25519Signature signature;
    ed25519_sha512_sign(key->data(), seed.data(), message.size(), message.data(), signature.data());
    return signature;
}

bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message,
                   const Ed25519Signature& signature) {
    return ed25519_sha512_verify(key.data(), message.size(), message.data(), signature.data()) == 1;
}

}  // namespace gimbal
