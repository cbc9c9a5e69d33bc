/*
 * Converts the release catalogue between JSON text and structs, and builds or replaces single
 * entries. Parsing goes from the document's outer shape to its format number and then through the
 * releases in order, stopping at the first fault, so a caller gets either a complete catalogue or
 * an error text. Writing uses the same kind and version texts that parsing accepts.
 */
#include "core/catalogue/catalogue.h"

#include <nlohmann/json.hpp>

#include "core/firmware/firmware_summary.h"

namespace gimbal {
namespace {

using Json = nlohmann::ordered_json;

bool IsHex64(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Checks digits and dashes only, not the calendar. The fixed width with the year first is what
// lets two dates be compared as plain strings when a release is chosen.
bool IsDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// Relative, '/'-separated, and inside the catalogue's folder: no absolute
// path, drive, back-slash, empty part, "." or "..".
bool IsInsideName(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        // When no '/' is left, end is npos and the length npos - start makes substr take the rest.
        // A leading, doubled or trailing '/' shows up as an empty part, which is how "/a", "a//b"
        // and "a/" are refused.
        const std::size_t end = name.find('/', start);
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::optional<int> ParseKind(const std::string& text) {
    // Compares with the text the writer produces for each kind, so another spelling of the same
    // number is refused.
    for (int kind : {kKindTwoBoards, kKindThreeBoards, kKindImages1, kKindImages2, kKindImages3})
        if (text == KindText(kind)) return kind;
    return std::nullopt;
}

// The release's fields, or why it is not one.
std::string ReadRelease(const Json& entry, CatalogueRelease& release) {
    // Faults are worded as the end of a sentence, since the caller puts "release 2 " and the like
    // in front. On a fault the release may be partly filled and must be dropped.
    if (!entry.is_object()) return "is not an object";
    const auto text = [&entry](const char* name, std::string& out) -> std::string {
        const auto it = entry.find(name);
        if (it == entry.end()) return std::string("has no \"") + name + "\"";
        if (!it->is_string()) return std::string("\"") + name + "\" is not a text";
        out = it->get<std::string>();
        return {};
    };
    std::string kind, hardware, firmware;
    // Kind and versions go to local strings first because they still have to be converted; file,
    // hash and date land in the release directly and are checked below.
    for (const auto& [name, out] : {std::pair<const char*, std::string*>{"file", &release.file},
                                    {"sha256", &release.sha256},
                                    {"kind", &kind},
                                    {"hardware", &hardware},
                                    {"firmware", &firmware},
                                    {"date", &release.date}})
        if (std::string fault = text(name, *out); !fault.empty()) return fault;
    if (!IsInsideName(release.file))
        return "\"file\" '" + release.file + "' is not a name inside the catalogue's folder";
    const auto size = entry.find("size");
    if (size == entry.end()) return "has no \"size\"";
    // The JSON library marks an integer as unsigned only when it was written without a minus sign,
    // a fraction or an exponent, so -1 and 11244.0 both fail here.
    if (!size->is_number_unsigned()) return "\"size\" is not a whole number";
    release.size = size->get<std::uint64_t>();
    if (!IsHex64(release.sha256)) return "\"sha256\" is not 64 lower-case hex digits";
    const auto kind_value = ParseKind(kind);
    if (!kind_value) return "\"kind\" '" + kind + "' is not a firmware kind";
    release.kind = *kind_value;
    const auto hw = ParseVersionText(hardware);
    if (!hw) return "\"hardware\" '" + hardware + "' is not a version such as 1.005";
    release.hardware = *hw;
    const auto fw = ParseVersionText(firmware);
    if (!fw) return "\"firmware\" '" + firmware + "' is not a version such as 2.020";
    release.firmware = *fw;
    if (!IsDate(release.date)) return "\"date\" '" + release.date + "' is not YYYY-MM-DD";
    const auto notes = entry.find("notes");
    if (notes == entry.end()) return "has no \"notes\"";
    if (!notes->is_object()) return "\"notes\" is not an object";
    for (const auto& [language, out] :
         {std::pair<const char*, std::string*>{"en", &release.notes_en},
          {"zh", &release.notes_zh}}) {
        const auto note = notes->find(language);
        // A missing language is no fault: its text stays empty, and notes() falls back to English
        // when the Chinese one is empty.
        if (note == notes->end()) continue;
        if (!note->is_string()) return std::string("\"notes\".\"") + language + "\" is not a text";
        *out = note->get<std::string>();
    }
    return {};
}

}  // namespace

CatalogueParse ParseCatalogue(std::string_view text) {
    CatalogueParse result;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested next, instead of throwing.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = "not a JSON document";
        return result;
    }
    if (!doc.is_object()) {
        result.error = "not a JSON object";
        return result;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_unsigned()) {
        result.error = "no \"format\" number";
        return result;
    }
    // Compared in 64 bits before the narrowing to int below, so a huge number cannot wrap round
    // into an accepted one. Zero is refused as well.
    if (format->get<std::uint64_t>() > static_cast<std::uint64_t>(kCatalogueFormat) ||
        format->get<std::uint64_t>() == 0) {
        result.error = "format " + std::to_string(format->get<std::uint64_t>()) +
                       " is not one this tool reads (" + std::to_string(kCatalogueFormat) + ")";
        return result;
    }
    const auto releases = doc.find("releases");
    if (releases == doc.end() || !releases->is_array()) {
        result.error = "no \"releases\" list";
        return result;
    }
    Catalogue catalogue;
    catalogue.format = static_cast<int>(format->get<std::uint64_t>());
    for (std::size_t i = 0; i < releases->size(); ++i) {
        CatalogueRelease release;
        // One bad entry rejects the whole document. Entries are counted from 1 in the message, so
        // index 0 is reported as release 1.
        if (std::string fault = ReadRelease((*releases)[i], release); !fault.empty()) {
            result.error = "release " + std::to_string(i + 1) + " " + fault;
            return result;
        }
        // The file name identifies a release, and AddRelease relies on that when it replaces an
        // entry. The comparison is exact, so names differing only in case count as two.
        for (const CatalogueRelease& earlier : catalogue.releases)
            if (earlier.file == release.file) {
                result.error = "release " + std::to_string(i + 1) + " lists '" + release.file +
                               "' a second time";
                return result;
            }
        catalogue.releases.push_back(std::move(release));
    }
    result.catalogue = std::move(catalogue);
    return result;
}

std::string CatalogueText(const Catalogue& catalogue) {
    Json releases = Json::array();
    for (const CatalogueRelease& r : catalogue.releases)
        releases.push_back({{"file", r.file},
                            {"size", r.size},
                            {"sha256", r.sha256},
                            {"kind", KindText(r.kind)},
                            {"hardware", VersionText(r.hardware)},
                            {"firmware", VersionText(r.firmware)},
                            {"date", r.date},
                            {"notes", {{"en", r.notes_en}, {"zh", r.notes_zh}}}});
    const Json doc = {{"format", catalogue.format}, {"releases", releases}};
    // Bytes that are not valid UTF-8, in a file name or a note for instance, are written as the
    // replacement character; the library's default handling would throw.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

CatalogueRelease ReleaseOf(std::string file, const LoadedFirmware& firmware) {
    const FirmwareSummary& s = firmware.summary();
    CatalogueRelease release;
    release.file = std::move(file);
    release.size = firmware.bytes().size();
    // Without a digest the field stays empty, and ParseCatalogue would refuse such an entry, as it
    // would one whose date the caller has not filled in.
    if (firmware.sha256()) release.sha256 = ToHex(*firmware.sha256());
    release.kind = s.kind;
    // The summary holds the hardware version's two bytes first and the firmware version's two
    // after them.
    release.hardware = VersionFromBytes(s.version[0], s.version[1]);
    release.firmware = VersionFromBytes(s.version[2], s.version[3]);
    return release;
}

void AddRelease(Catalogue& catalogue, CatalogueRelease release) {
    for (CatalogueRelease& existing : catalogue.releases)
        if (existing.file == release.file) {
            // Overwritten where it stands, so the order of the list is kept and no second entry
            // with this name arises.
            existing = std::move(release);
            return;
        }
    catalogue.releases.push_back(std::move(release));
}

}  // namespace gimbal
