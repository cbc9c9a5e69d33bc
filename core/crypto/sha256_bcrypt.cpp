// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <limits>

#include "core/crypto/sha256.h"

namespace gimbal {
namespace {

// NTSTATUS is signed and its error codes are negative; zero is not the only success value.
bool Ok(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!Ok(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With no buffer given for the hash object, BCrypt allocates it itself and frees it in
    // BCryptDestroyHash.
    bool ok = Ok(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    constexpr std::size_t kChunk = std::numeric_limits<ULONG>::max();
    std::span<const std::uint8_t> rest = bytes;
    // BCryptHashData takes a 32-bit length, so 5368709120 bytes go in as 4294967295 and then
    // 1073741825. Empty input skips the loop and still gets its digest.
    while (ok && !rest.empty()) {
        const std::size_t n = rest.size() < kChunk ? rest.size() : kChunk;
        // BCryptHashData only reads its input; the parameter is merely not const.
        ok = Ok(BCryptHashData(hash, const_cast<PUCHAR>(rest.data()), static_cast<ULONG>(n), 0));
        rest = rest.subspan(n);
    }
    Sha256Digest digest{};
    if (ok) ok = Ok(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    // Reached on failure too, so both handles are released on every path past the open; the hash
    // goes before its provider.
    if (hash != nullptr) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) return std::nullopt;
    return digest;
}

}  // namespace gimbal
