#pragma once
// Ed25519 signatures behind a few functions. Linux uses nettle, Windows
// libgcrypt; where no library provides them (the browser's synchronous core)
// Ed25519Available() is false and every call refuses, so a front end can say
// why.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gimbal {

using Ed25519Seed = std::array<std::uint8_t, 32>;  // the secret key
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// False where this build has no Ed25519.
bool Ed25519Available();

// A new secret seed from the system's random source; none where unavailable.
std::optional<Ed25519Seed> Ed25519NewSeed();

// The public key of a secret seed; none where unavailable.
std::optional<Ed25519PublicKey> Ed25519PublicOf(const Ed25519Seed& seed);

std::optional<Ed25519Signature> Ed25519Sign(const Ed25519Seed& seed,
                                            std::span<const std::uint8_t> message);

// False for a bad signature, and where unavailable.
bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message,
                   const Ed25519Signature& signature);

}  // namespace gimbal
