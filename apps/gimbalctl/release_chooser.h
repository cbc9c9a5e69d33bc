#pragma once
// A release catalogue as flash, station and check use it: read once per
// command (its signature checked where --trust names a key), then per gimbal
// the release for the versions it reports, its file read and checked against
// the catalogue before any port may send it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/run_report.h"
#include "core/catalogue/catalogue_choice.h"
#include "core/catalogue/catalogue_file.h"

namespace gimbalctl {

struct ReleasePick {
    gimbal::ReleaseChoice choice;
    std::string line;   // what was found and chosen, in one line
    std::string notes;  // the release's notes in the chosen language; empty: none
    // update only: the file's bytes, checked; null with `fault` when they are not the release's
    std::shared_ptr<const gimbal::LoadedFirmware> firmware;
    std::string fault;
    std::optional<FirmwareFacts> facts;  // of the release's file, when one was chosen
};

class ReleaseChooser {
  public:
    ReleaseChooser(std::string catalogue_path, gimbal::Catalogue catalogue, std::uint8_t language,
                   bool reinstall);

    // Versions in thousandths, as the gimbal reported them.
    ReleasePick Pick(int hardware, int firmware);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    gimbal::Catalogue catalogue_;
    std::uint8_t language_;
    bool reinstall_;
    // Each release's file is read and checked once per command: every unit
    // of a station gets the bytes that were checked.
    std::map<std::string, gimbal::ReleaseLoad> loads_;
};

// Reads the catalogue at `path` for a command; `trust` is a public key file
// or empty. Without a key the user is told once that the list is taken
// unsigned. On failure the reason is on standard error and nothing returns.
std::shared_ptr<ReleaseChooser> OpenReleaseChooser(Io& io, const std::string& path,
                                                   const std::string& trust, std::uint8_t language,
                                                   bool reinstall);

// Reads a public key file; the reason on standard error when it is not one.
std::optional<gimbal::Ed25519PublicKey> ReadTrustedKey(Io& io, const std::string& path);

}  // namespace gimbalctl
