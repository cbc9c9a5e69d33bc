/*
 * Opens a release catalogue for a command and turns the device layer's pick for one gimbal into
 * the text and file facts that gimbalctl shows. OpenReleaseChooser prints an opening fault and
 * returns null, or wraps the opened chooser. Pick then fills its result in stages and returns
 * early, so the later fields stay empty when there is no release or no update to send.
 */
#include "apps/gimbalctl/release_chooser.h"

#include <ostream>

namespace gimbalctl {

ReleaseChooser::ReleaseChooser(std::unique_ptr<gimbal::ReleaseChooser> chooser,
                               std::uint8_t language)
    : chooser_(std::move(chooser)), language_(language) {}

ReleasePick ReleaseChooser::Pick(int hardware, int firmware) {
    gimbal::ReleasePick picked = chooser_->Pick(hardware, firmware);
    ReleasePick pick;
    pick.choice = picked.choice;
    pick.line = gimbal::DescribeChoice(pick.choice, hardware, firmware);
    const gimbal::CatalogueRelease* release = pick.choice.release;
    if (release == nullptr) return pick;
    pick.notes = release->notes(gimbal::LanguageFromId(language_));
    if (pick.choice.outcome != gimbal::ReleaseChoiceOutcome::update) return pick;
    // The line and notes above are filled for other outcomes too; the bytes and the fault are
    // handed on only for an update.
    pick.firmware = std::move(picked.firmware);
    pick.fault = std::move(picked.fault);
    // The facts are read from the loaded bytes, so they stay unset when the file could not be
    // accepted.
    if (pick.firmware)
        pick.facts =
            DescribeFirmware(gimbal::ReleasePath(chooser_->path(), *release), *pick.firmware);
    return pick;
}

std::optional<gimbal::Ed25519PublicKey> ReadTrustedKey(Io& io, const std::string& path) {
    gimbal::TrustedKeyRead read = gimbal::ReadTrustedKey(path);
    // On failure the key is empty, so the caller gets nullopt after the reason is printed.
    if (!read.key) io.err << "gimbalctl: " << read.error << "\n";
    return read.key;
}

std::shared_ptr<ReleaseChooser> OpenReleaseChooser(Io& io, const std::string& path,
                                                   const std::string& trust, std::uint8_t language,
                                                   bool reinstall) {
    // Loads are kept so that several gimbals picking the same release share one read of its file.
    gimbal::CatalogueOpening opening =
        gimbal::OpenCatalogue(path, trust, reinstall, /*keep_loads=*/true);
    switch (opening.fault) {
        case gimbal::CatalogueOpening::Fault::key:
            io.err << "gimbalctl: " << opening.error << "\n";
            return nullptr;
        case gimbal::CatalogueOpening::Fault::catalogue:
            io.err << "gimbalctl: the catalogue is refused: " << opening.error << "\n"
                   << std::flush;
            return nullptr;
        case gimbal::CatalogueOpening::Fault::none:
            break;
    }
    // Reached only once the catalogue has opened, so a refused one gives its error without this
    // notice.
    if (trust.empty())
        io.err << "gimbalctl: no --trust key given: the catalogue " << path << " is used unsigned\n"
               << std::flush;
    return std::make_shared<ReleaseChooser>(std::move(opening.chooser), language);
}

}  // namespace gimbalctl
