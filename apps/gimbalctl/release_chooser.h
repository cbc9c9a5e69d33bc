#pragma once
// The device layer's release chooser as flash, station and check use it:
// opened once per command with --trust, and per gimbal the pick with the
// line, notes and file facts that gimbalctl prints and reports.
#include <memory>
#include <optional>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/run_report.h"
#include "core/catalogue/release_chooser.h"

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
    // Each release's file is read and checked once per command: every unit
    // of a station gets the bytes that were checked.
    ReleaseChooser(std::unique_ptr<gimbal::ReleaseChooser> chooser, std::uint8_t language);

    // Versions in thousandths, as the gimbal reported them.
    ReleasePick Pick(int hardware, int firmware);
    const std::string& path() const { return chooser_->path(); }

  private:
    std::unique_ptr<gimbal::ReleaseChooser> chooser_;
    std::uint8_t language_;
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
