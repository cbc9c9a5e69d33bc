#include "apps/gimbalctl/release_chooser.h"

#include <ostream>

#include "core/catalogue/catalogue_keys.h"
#include "core/files/whole_file.h"

namespace gimbalctl {

ReleaseChooser::ReleaseChooser(std::string catalogue_path, gimbal::Catalogue catalogue,
                               std::uint8_t language, bool reinstall)
    : path_(std::move(catalogue_path)),
      catalogue_(std::move(catalogue)),
      language_(language),
      reinstall_(reinstall) {}

ReleasePick ReleaseChooser::Pick(int hardware, int firmware) {
    ReleasePick pick;
    pick.choice = gimbal::ChooseRelease(catalogue_, hardware, firmware, reinstall_);
    pick.line = gimbal::DescribeChoice(pick.choice, hardware, firmware);
    const gimbal::CatalogueRelease* release = pick.choice.release;
    if (release == nullptr) return pick;
    pick.notes = release->notes(gimbal::LanguageFromId(language_));
    if (pick.choice.outcome != gimbal::ReleaseChoiceOutcome::update) return pick;
    auto it = loads_.find(release->file);
    if (it == loads_.end())
        it = loads_.emplace(release->file, gimbal::LoadRelease(path_, *release)).first;
    pick.firmware = it->second.firmware;
    pick.fault = it->second.error;
    if (pick.firmware)
        pick.facts = DescribeFirmware(gimbal::ReleasePath(path_, *release), *pick.firmware);
    return pick;
}

std::optional<gimbal::Ed25519PublicKey> ReadTrustedKey(Io& io, const std::string& path) {
    std::string text;
    if (const std::string error = gimbal::ReadWholeFile(path, 4096, text); !error.empty()) {
        io.err << "gimbalctl: the trusted key cannot be read: " << error << "\n";
        return std::nullopt;
    }
    const auto key = gimbal::ParsePublicKey(text);
    if (!key) io.err << "gimbalctl: " << path << ": not a public key file\n";
    return key;
}

std::shared_ptr<ReleaseChooser> OpenReleaseChooser(Io& io, const std::string& path,
                                                   const std::string& trust, std::uint8_t language,
                                                   bool reinstall) {
    std::optional<gimbal::Ed25519PublicKey> key;
    if (!trust.empty()) {
        key = ReadTrustedKey(io, trust);
        if (!key) return nullptr;
    }
    gimbal::CatalogueRead read = gimbal::ReadCatalogue(path, key);
    if (!read.catalogue) {
        io.err << "gimbalctl: the catalogue is refused: " << read.error << "\n" << std::flush;
        return nullptr;
    }
    if (!key)
        io.err << "gimbalctl: no --trust key given: the catalogue " << path << " is used unsigned\n"
               << std::flush;
    return std::make_shared<ReleaseChooser>(path, std::move(*read.catalogue), language, reinstall);
}

}  // namespace gimbalctl
