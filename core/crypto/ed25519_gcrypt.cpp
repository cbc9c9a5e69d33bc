// Ed25519 on Windows: the system's cryptography API has no Ed25519 curve, so
// the signatures come from libgcrypt (linked statically); the seed comes
// from the system's random source, as the SHA-256 beside it does its digest.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstring>
#include <limits>

#include <gcrypt.h>

#include "core/crypto/ed25519.h"

namespace gimbal {
namespace {

// The library is set up once, by whichever thread needs it first.
bool Ready() {
    static const bool ready = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
        // Keys live in ordinary memory here, as they do in the other builds.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

// Owns one S-expression.
class Sexp {
  public:
    Sexp() = default;
    Sexp(const Sexp&) = delete;
    Sexp& operator=(const Sexp&) = delete;
    ~Sexp() { gcry_sexp_release(sexp_); }

    gcry_sexp_t* Out() { return &sexp_; }
    gcry_sexp_t get() const { return sexp_; }

  private:
    gcry_sexp_t sexp_ = nullptr;
};

// Owns one multi-precision integer.
class Mpi {
  public:
    explicit Mpi(gcry_mpi_t mpi) : mpi_(mpi) {}
    Mpi(const Mpi&) = delete;
    Mpi& operator=(const Mpi&) = delete;
    ~Mpi() { gcry_mpi_release(mpi_); }

    gcry_mpi_t get() const { return mpi_; }

  private:
    gcry_mpi_t mpi_;
};

int Length(std::size_t n) {
    return static_cast<int>(n);
}

// The message as the scheme hashes it: raw bytes, SHA-512 inside the scheme.
bool BuildData(Sexp& data, std::span<const std::uint8_t> message) {
    if (message.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    // %b with a null pointer is refused even for no bytes.
    static const std::uint8_t kNothing = 0;
    const void* bytes = message.empty() ? &kNothing : message.data();
    return gcry_sexp_build(data.Out(), nullptr,
                           "(data (flags eddsa) (hash-algo sha512) (value %b))",
                           Length(message.size()), bytes) == 0;
}

// Copies the named 32-byte field of a signature into place.
bool CopyField(gcry_sexp_t signature, const char* name, std::uint8_t* to) {
    const gcry_sexp_t field = gcry_sexp_find_token(signature, name, 0);
    if (field == nullptr) return false;
    std::size_t length = 0;
    const char* bytes = gcry_sexp_nth_data(field, 1, &length);
    const bool ok = bytes != nullptr && length == 32;
    if (ok) std::memcpy(to, bytes, 32);
    gcry_sexp_release(field);
    return ok;
}

// The scheme's group order, little-endian as the scalar S is written.
constexpr std::uint8_t kOrder[32] = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// The library takes S + L for S; that second form of one signature is
// refused here, as the Linux build refuses it.
bool ScalarReduced(const std::uint8_t* scalar) {
    for (int i = 31; i >= 0; --i)
        if (scalar[i] != kOrder[i]) return scalar[i] < kOrder[i];
    return false;
}

}  // namespace

bool Ed25519Available() {
    return Ready();
}

std::optional<Ed25519Seed> Ed25519NewSeed() {
    Ed25519Seed seed;
    if (BCryptGenRandom(nullptr, seed.data(), static_cast<ULONG>(seed.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0)
        return std::nullopt;
    return seed;
}

std::optional<Ed25519PublicKey> Ed25519PublicOf(const Ed25519Seed& seed) {
    if (!Ready()) return std::nullopt;
    Sexp secret;
    if (gcry_sexp_build(secret.Out(), nullptr,
                        "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                        Length(seed.size()), seed.data()) != 0)
        return std::nullopt;
    gcry_ctx_t context = nullptr;
    if (gcry_mpi_ec_new(&context, secret.get(), nullptr) != 0) return std::nullopt;
    // The point computed from the seed, in the scheme's 32-byte encoding.
    const Mpi point(gcry_mpi_ec_get_mpi("q@eddsa", context, 1));
    gcry_ctx_release(context);
    if (point.get() == nullptr) return std::nullopt;
    unsigned int bits = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(gcry_mpi_get_opaque(point.get(), &bits));
    Ed25519PublicKey key;
    if (bytes == nullptr || bits != key.size() * 8) return std::nullopt;
    std::memcpy(key.data(), bytes, key.size());
    return key;
}

std::optional<Ed25519Signature> Ed25519Sign(const Ed25519Seed& seed,
                                            std::span<const std::uint8_t> message) {
    const std::optional<Ed25519PublicKey> key = Ed25519PublicOf(seed);
    if (!key) return std::nullopt;
    Sexp secret;
    if (gcry_sexp_build(secret.Out(), nullptr,
                        "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
                        Length(key->size()), key->data(), Length(seed.size()), seed.data()) != 0)
        return std::nullopt;
    Sexp data;
    if (!BuildData(data, message)) return std::nullopt;
    Sexp result;
    if (gcry_pk_sign(result.Out(), data.get(), secret.get()) != 0) return std::nullopt;
    Ed25519Signature signature;
    if (!CopyField(result.get(), "r", signature.data()) ||
        !CopyField(result.get(), "s", signature.data() + 32))
        return std::nullopt;
    return signature;
}

bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message,
                   const Ed25519Signature& signature) {
    if (!Ready() || !ScalarReduced(signature.data() + 32)) return false;
    Sexp pub;
    if (gcry_sexp_build(pub.Out(), nullptr,
                        "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        Length(key.size()), key.data()) != 0)
        return false;
    Sexp sig;
    if (gcry_sexp_build(sig.Out(), nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(),
                        32, signature.data() + 32) != 0)
        return false;
    Sexp data;
    if (!BuildData(data, message)) return false;
    return gcry_pk_verify(sig.get(), data.get(), pub.get()) == 0;
}

}  // namespace gimbal
