#pragma once
// A catalogue on disk: read (its signature checked first where a key is
// trusted), and the release files it names, read and checked against it.
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/catalogue.h"
#include "core/crypto/ed25519.h"
#include "core/firmware/loaded_firmware.h"

namespace gimbal {

// No catalogue comes near this; a larger file is refused unread.
inline constexpr std::uintmax_t kMaxCatalogueBytes = 4 * 1024 * 1024;

struct CatalogueRead {
    std::optional<Catalogue> catalogue;
    std::string error;  // why not, when no catalogue
    bool signature_verified = false;
};

// Reads the catalogue at `path`. With `trusted`, the signature beside it
// (SignaturePathOf) must verify over the file's bytes before they are
// parsed; without, no signature is looked at.
CatalogueRead ReadCatalogue(const std::string& path,
                            const std::optional<Ed25519PublicKey>& trusted);

// The release file's path: its name taken from the catalogue's folder.
std::string ReleasePath(const std::string& catalogue_path, const CatalogueRelease& release);

struct ReleaseLoad {
    std::shared_ptr<const LoadedFirmware> firmware;  // null: error says why
    std::string error;
};

// Reads the release's file, then checks, in this order, its size and
// SHA-256 against the catalogue, that the loader takes it, and that its
// kind and versions are those the catalogue gives.
ReleaseLoad LoadRelease(const std::string& catalogue_path, const CatalogueRelease& release);

}  // namespace gimbal
