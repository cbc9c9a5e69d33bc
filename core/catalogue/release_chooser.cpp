/*
 * Joins the catalogue steps into one object for front ends. OpenCatalogue reads the optional key,
 * then the catalogue, and builds a ReleaseChooser only when both succeed. Pick then chooses a
 * release for each gimbal and loads its file only if there is something to send.
 */
#include "core/catalogue/release_chooser.h"

#include "core/catalogue/catalogue_keys.h"
#include "core/files/whole_file.h"

namespace gimbal {

TrustedKeyRead ReadTrustedKey(const std::string& path) {
    TrustedKeyRead result;
    std::string text;
    if (const std::string error = ReadWholeFile(path, 4096, text); !error.empty()) {
        result.error = "the trusted key cannot be read: " + error;
        return result;
    }
    result.key = ParsePublicKey(text);
    if (!result.key) result.error = path + ": not a public key file";
    return result;
}

ReleaseChooser::ReleaseChooser(std::string catalogue_path, Catalogue catalogue, bool reinstall,
                               bool keep_loads)
    : path_(std::move(catalogue_path)),
      catalogue_(std::move(catalogue)),
      reinstall_(reinstall),
      keep_loads_(keep_loads) {}

// The choice is returned even when the load fails, so a caller must look at firmware or fault as
// well as at the outcome.
ReleasePick ReleaseChooser::Pick(int hardware, int firmware) {
    ReleasePick pick;
    pick.choice = ChooseRelease(catalogue_, hardware, firmware, reinstall_);
    const CatalogueRelease* release = pick.choice.release;
    if (release == nullptr || pick.choice.outcome != ReleaseChoiceOutcome::update) return pick;
    ReleaseLoad fresh;
    // Points at either the local result or the map's entry, so the lines after the branch serve
    // both cases.
    const ReleaseLoad* load = &fresh;
    if (keep_loads_) {
        auto it = loads_.find(release->file);
        // A failed load is kept as well: later picks of that file repeat the same fault without
        // touching the disk, even if the file has been repaired since.
        if (it == loads_.end())
            it = loads_.emplace(release->file, LoadRelease(path_, *release)).first;
        load = &it->second;
    } else {
        fresh = LoadRelease(path_, *release);
    }
    pick.firmware = load->firmware;
    pick.fault = load->error;
    return pick;
}

CatalogueOpening OpenCatalogue(const std::string& path, const std::string& trusted_key_path,
                               bool reinstall, bool keep_loads) {
    CatalogueOpening opening;
    std::optional<Ed25519PublicKey> key;
    if (!trusted_key_path.empty()) {
        TrustedKeyRead read = ReadTrustedKey(trusted_key_path);
        // A key that was asked for but cannot be read must stop here. Going on with an empty key
        // would make ReadCatalogue skip the signature check altogether.
        if (!read.key) {
            opening.fault = CatalogueOpening::Fault::key;
            opening.error = std::move(read.error);
            return opening;
        }
        key = read.key;
    }
    CatalogueRead read = ReadCatalogue(path, key);
    if (!read.catalogue) {
        opening.fault = CatalogueOpening::Fault::catalogue;
        opening.error = std::move(read.error);
        return opening;
    }
    opening.signature_verified = read.signature_verified;
    // The chooser gets the same path because ReleasePath resolves release files against the
    // catalogue's folder.
    opening.chooser =
        std::make_unique<ReleaseChooser>(path, std::move(*read.catalogue), reinstall, keep_loads);
    return opening;
}

}  // namespace gimbal
