/*
 * Picks the release that suits a gimbal's hardware, checks a file's bytes against its catalogue
 * entry, and words the choice for the user. The choice holds a pointer into the catalogue, so the
 * catalogue must outlive it and not be changed while it is in use.
 */
#include "core/catalogue/catalogue_choice.h"

#include "core/crypto/sha256.h"

namespace gimbal {

ReleaseChoice ChooseRelease(const Catalogue& catalogue, int hardware, int firmware,
                            bool reinstall) {
    ReleaseChoice choice;
    for (const CatalogueRelease& release : catalogue.releases) {
        if (release.hardware != hardware) continue;
        const CatalogueRelease* best = choice.release;
        // The highest firmware wins, then the later date. With 2.020 listed for 2026-12-18 and
        // again for 2026-12-20, the second is taken; on equal dates the entry listed last is.
        if (best == nullptr || release.firmware > best->firmware ||
            (release.firmware == best->firmware && release.date >= best->date))
            choice.release = &release;
    }
    if (choice.release == nullptr) return choice;
    // A gimbal already at or above the best release counts as up to date. With reinstall set the
    // outcome is an update even then, which may mean the same or a lower version.
    choice.outcome = !reinstall && firmware >= choice.release->firmware
                         ? ReleaseChoiceOutcome::up_to_date
                         : ReleaseChoiceOutcome::update;
    return choice;
}

std::string ReleaseBytesFault(const CatalogueRelease& release,
                              std::span<const std::uint8_t> bytes) {
    // The size is compared first, so a truncated file is reported as such without being hashed.
    if (bytes.size() != release.size)
        return release.file + " is " + std::to_string(bytes.size()) +
               " bytes, the catalogue says " + std::to_string(release.size);
    const auto digest = Sha256(bytes);
    if (!digest) return release.file + ": the system could not compute its SHA-256";
    const std::string hex = ToHex(*digest);
    if (hex != release.sha256)
        return release.file + " has SHA-256 " + hex + ", the catalogue says " + release.sha256;
    return {};
}

std::string DescribeChoice(const ReleaseChoice& choice, int hardware, int firmware) {
    std::string text =
        "hardware " + VersionText(hardware) + " firmware " + VersionText(firmware) + ": ";
    if (choice.release == nullptr) return text + "no release for hardware " + VersionText(hardware);
    const CatalogueRelease& r = *choice.release;
    // A reinstall is said as what it does to the gimbal's firmware.
    if (choice.outcome == ReleaseChoiceOutcome::up_to_date)
        text += "up to date";
    else if (r.firmware > firmware)
        text += "update to " + VersionText(r.firmware);
    else if (r.firmware == firmware)
        text += "reinstall " + VersionText(r.firmware);
    else
        text += "downgrade to " + VersionText(r.firmware);
    return text + " (" + r.file + ", firmware " + VersionText(r.firmware) + ", " + r.date +
           ", sha256 " + r.sha256 + ")";
}

}  // namespace gimbal
