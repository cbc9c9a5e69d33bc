#pragma once
// A release catalogue in use, the one every front end shares: opened once
// (the trusted key read, the signature checked where there is a key), then
// for each gimbal the release for the versions it reports, that release's
// file read and checked against the catalogue before anything may send it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/catalogue_choice.h"
#include "core/catalogue/catalogue_file.h"
#include "core/crypto/ed25519.h"

namespace gimbal {

struct TrustedKeyRead {
    std::optional<Ed25519PublicKey> key;
    std::string error;  // why not, when no key
};

// Reads a public key file (catalogue_keys.h).
TrustedKeyRead ReadTrustedKey(const std::string& path);

struct ReleasePick {
    ReleaseChoice choice;
    // update only: the file's bytes, checked; null with `fault` when they
    // are not the release's
    std::shared_ptr<const LoadedFirmware> firmware;
    std::string fault;
};

class ReleaseChooser {
  public:
    // `keep_loads`: each release's file is read and checked once, so every
    // gimbal of a run gets the bytes that were checked; without, every pick
    // reads the file anew (a window open for hours sees a file replaced).
    ReleaseChooser(std::string catalogue_path, Catalogue catalogue, bool reinstall,
                   bool keep_loads);

    // Versions in thousandths, as the gimbal reported them.
    ReleasePick Pick(int hardware, int firmware);

    const std::string& path() const { return path_; }
    const Catalogue& catalogue() const { return catalogue_; }

  private:
    std::string path_;
    Catalogue catalogue_;
    bool reinstall_;
    bool keep_loads_;
    std::map<std::string, ReleaseLoad> loads_;
};

struct CatalogueOpening {
    enum class Fault { none, key, catalogue };
    std::unique_ptr<ReleaseChooser> chooser;  // null: `fault` and `error` say why
    Fault fault = Fault::none;
    std::string error;
    bool signature_verified = false;  // false with a chooser: the list is used unsigned
};

// Opens the catalogue at `path`. `trusted_key_path` names a public key file
// or is empty: with a key, a catalogue whose signature does not verify is
// refused before it is parsed; without, no signature is looked at.
CatalogueOpening OpenCatalogue(const std::string& path, const std::string& trusted_key_path,
                               bool reinstall, bool keep_loads);

}  // namespace gimbal
