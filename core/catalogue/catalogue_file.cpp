/*
 * Turns a catalogue on disk into a parsed list, and one of its entries into a checked firmware
 * image. Both readers follow the same pattern: fill a result step by step, and return at the first
 * failure with the error set and the payload left empty. ReadCatalogue runs first, and LoadRelease
 * then takes the same catalogue path with an entry from the parsed list. Each works on a single
 * in-memory copy of its file, so the bytes checked are the bytes handed on.
 */
#include "core/catalogue/catalogue_file.h"

#include <span>

#include "core/catalogue/catalogue_choice.h"
#include "core/catalogue/catalogue_keys.h"
#include "core/files/utf8_path.h"
#include "core/files/whole_file.h"
#include "core/firmware/firmware_loader.h"

namespace gimbal {
namespace {

// A view, not a copy: the string must outlive it and stay unchanged while it is in use.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

CatalogueRead ReadCatalogue(const std::string& path,
                            const std::optional<Ed25519PublicKey>& trusted) {
    CatalogueRead result;
    std::string text;
    if (std::string error = ReadWholeFile(path, kMaxCatalogueBytes, text); !error.empty()) {
        result.error = error;
        return result;
    }
    if (trusted) {
        // Asked first because Ed25519Verify also returns false where there is no Ed25519, which
        // would blame the signature for a limit of the build.
        if (!Ed25519Available()) {
            result.error = path +
                           ": signature verification is not available in this build, so a "
                           "trusted key cannot be honoured";
            return result;
        }
        const std::string sig_path = SignaturePathOf(path);
        std::string sig_text;
        // With a trusted key a missing signature file is an error, not a fallback to unsigned use.
        // The limit leaves ample room, as a signature line is 146 characters before its line end.
        if (std::string error = ReadWholeFile(sig_path, 4096, sig_text); !error.empty()) {
            result.error = "the catalogue's signature cannot be read: " + error;
            return result;
        }
        const auto signature = ParseSignature(sig_text);
        if (!signature) {
            result.error = sig_path + ": not a signature file";
            return result;
        }
        if (!Ed25519Verify(*trusted, AsBytes(text), *signature)) {
            result.error = path + ": the signature does not verify with the trusted key";
            return result;
        }
        result.signature_verified = true;
    }
    // Parses the very string verified above; reading the file again here could pick up other bytes
    // than the signature covers.
    CatalogueParse parsed = ParseCatalogue(text);
    if (!parsed.catalogue) {
        result.error = path + ": " + parsed.error;
        return result;
    }
    result.catalogue = std::move(parsed.catalogue);
    return result;
}

// Purely textual, the disk is not consulted: "a/b/../list" with the file "fw.bin" gives
// "a/fw.bin". A catalogue path without a folder gives just "fw.bin".
std::string ReleasePath(const std::string& catalogue_path, const CatalogueRelease& release) {
    const std::filesystem::path folder = PathFromUtf8(catalogue_path).parent_path();
    return Utf8FromPath((folder / PathFromUtf8(release.file)).lexically_normal());
}

ReleaseLoad LoadRelease(const std::string& catalogue_path, const CatalogueRelease& release) {
    ReleaseLoad result;
    const std::string path = ReleasePath(catalogue_path, release);
    const FirmwareLoadResult loaded = ReadFirmwareFile(path);
    // Tests the pointer rather than ok(): a file that was read but not accepted still carries its
    // bytes, and those go through the size and digest check first. A damaged download is thus
    // reported as a mismatch, not as a foreign file.
    if (!loaded.firmware) {
        result.error = path + ": cannot be read" +
                       (loaded.reason.empty() ? std::string() : ": " + loaded.reason);
        return result;
    }
    if (std::string fault = ReleaseBytesFault(release, loaded.firmware->bytes()); !fault.empty()) {
        result.error = fault;
        return result;
    }
    if (!loaded.ok()) {
        result.error =
            release.file + ": " +
            (loaded.outcome == LoadOutcome::too_large ? "an image needs more than 255 packets"
                                                      : "not a firmware file of this tool");
        return result;
    }
    // Describes the image from its own content, to compare with the entry. The digest only proves
    // that the file is the one listed, not that the entry states its kind and versions correctly.
    const CatalogueRelease described = ReleaseOf(release.file, *loaded.firmware);
    if (described.kind != release.kind || described.hardware != release.hardware ||
        described.firmware != release.firmware) {
        result.error = release.file + " is kind " + KindText(described.kind) + " for hardware " +
                       VersionText(described.hardware) + " firmware " +
                       VersionText(described.firmware) + ", the catalogue says kind " +
                       KindText(release.kind) + " hardware " + VersionText(release.hardware) +
                       " firmware " + VersionText(release.firmware);
        return result;
    }
    result.firmware = loaded.firmware;
    return result;
}

}  // namespace gimbal
