#pragma once
// The key and signature files of a signed catalogue. Each is one line of
// text: a word that says what it holds, a space, the bytes in lower-case hex.
//
//   ed25519-secret-key <64 hex digits>   (the 32-byte seed; keep it private)
//   ed25519-public-key <64 hex digits>
//   ed25519-signature <128 hex digits>   (CATALOGUE.sig: over the file's exact bytes)
//
// Plain text so a person can tell the files apart and the web page can read
// them without a parser of its own.
#include <optional>
#include <string>
#include <string_view>

#include "core/crypto/ed25519.h"

namespace gimbal {

inline constexpr std::string_view kSecretKeyWord = "ed25519-secret-key";
inline constexpr std::string_view kPublicKeyWord = "ed25519-public-key";
inline constexpr std::string_view kSignatureWord = "ed25519-signature";

std::string SecretKeyText(const Ed25519Seed& seed);
std::string PublicKeyText(const Ed25519PublicKey& key);
std::string SignatureText(const Ed25519Signature& signature);

// None when the text is not that kind of file (a trailing line end is allowed).
std::optional<Ed25519Seed> ParseSecretKey(std::string_view text);
std::optional<Ed25519PublicKey> ParsePublicKey(std::string_view text);
std::optional<Ed25519Signature> ParseSignature(std::string_view text);

// Where a catalogue's detached signature lives: beside it, ".sig" appended.
std::string SignaturePathOf(const std::string& catalogue_path);

}  // namespace gimbal
