#pragma once
// Which release a gimbal gets: the newest firmware the catalogue has for the
// hardware version the gimbal reports, and whether the gimbal has it already.
#include <cstdint>
#include <span>
#include <string>

#include "core/catalogue/catalogue.h"

namespace gimbal {

enum class ReleaseChoiceOutcome {
    update,      // the release is newer than the gimbal's firmware (or a reinstall was asked)
    up_to_date,  // the gimbal has the release's firmware, or a newer one
    no_release,  // nothing in the catalogue is for the gimbal's hardware
};

struct ReleaseChoice {
    ReleaseChoiceOutcome outcome = ReleaseChoiceOutcome::no_release;
    const CatalogueRelease* release = nullptr;  // the newest for the hardware; null: no_release
};

// Versions in thousandths (VersionFromBytes). Of several releases with the
// newest firmware the later date wins, then the later entry.
ReleaseChoice ChooseRelease(const Catalogue& catalogue, int hardware, int firmware,
                            bool reinstall = false);

// Empty when `bytes` are the release's (its size and SHA-256); else why not.
std::string ReleaseBytesFault(const CatalogueRelease& release, std::span<const std::uint8_t> bytes);

// What was chosen, in one line: "hardware 1.005 firmware 2.010: update to
// 2.020 (fw.bin, sha256 ...)", "... up to date (...)", "no release for
// hardware 1.004"; a reinstall says "reinstall 2.020" or "downgrade to 2.020".
std::string DescribeChoice(const ReleaseChoice& choice, int hardware, int firmware);

}  // namespace gimbal
