#pragma once
// The release catalogue: one JSON document listing the firmware files a maker
// released, each with its size, SHA-256, kind, the hardware version it is
// for, its firmware version, date and notes. Parsing and writing are pure;
// the files on disk are catalogue_file.h's.
//
//   {"format": 1,
//    "releases": [{"file": "hw1.005/fw2.020.bin", "size": 11244,
//                  "sha256": "<64 lower-case hex>", "kind": "0x13",
//                  "hardware": "1.005", "firmware": "2.020",
//                  "date": "2026-12-18", "notes": {"en": "...", "zh": "..."}}]}
//
// "file" is relative to the catalogue's folder, with '/' between its parts,
// and never leaves that folder. A reader refuses a format newer than its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/firmware/kind_facts.h"
#include "core/firmware/loaded_firmware.h"
#include "core/firmware/version_text.h"
#include "core/res/string_table.h"

namespace gimbal {

inline constexpr int kCatalogueFormat = 1;

struct CatalogueRelease {
    std::string file;  // relative to the catalogue
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
    int kind = 0;
    int hardware = 0;  // thousandths
    int firmware = 0;  // thousandths
    std::string date;  // YYYY-MM-DD
    std::string notes_en;
    std::string notes_zh;

    const std::string& notes(Language language) const {
        return language == Language::Chinese && !notes_zh.empty() ? notes_zh : notes_en;
    }
};

struct Catalogue {
    int format = kCatalogueFormat;
    std::vector<CatalogueRelease> releases;
};

struct CatalogueParse {
    std::optional<Catalogue> catalogue;
    std::string error;  // why not, when no catalogue
};

// Checks every field; the first fault found is the error.
CatalogueParse ParseCatalogue(std::string_view text);
// The document, indented, ending with a line end.
std::string CatalogueText(const Catalogue& catalogue);

// `file` described as a release: everything the loaded bytes say (size,
// hash, kind, versions); the date and notes are the caller's.
CatalogueRelease ReleaseOf(std::string file, const LoadedFirmware& firmware);
// Adds `release`, replacing one with the same file name in its place.
void AddRelease(Catalogue& catalogue, CatalogueRelease release);

}  // namespace gimbal
