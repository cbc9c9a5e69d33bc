/*
 * Answers which release a catalogue offers one gimbal, as a JSON text. The catalogue is parsed
 * first, then the two versions, and the choice is made only when all three are legal. Text that
 * does not parse comes back as an object with just an "error" key, so the page should look for
 * that key first.
 */
#include "web/wasm/catalogue_json.h"

#include <nlohmann/json.hpp>

#include "core/catalogue/catalogue.h"
#include "core/catalogue/catalogue_choice.h"

namespace gimbal::web {

namespace {

using Json = nlohmann::json;

std::string Dump(const Json& doc) {
    // Invalid UTF-8 from the catalogue or the version texts becomes replacement characters here;
    // the library's default handler would throw instead.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* OutcomeName(ReleaseChoiceOutcome outcome) {
    switch (outcome) {
        case ReleaseChoiceOutcome::update:
            return "update";
        case ReleaseChoiceOutcome::up_to_date:
            return "up-to-date";
        case ReleaseChoiceOutcome::no_release:
            break;
    }
    return "no-release";
}

}  // namespace

std::string CatalogueChoiceJson(std::string_view catalogue_text, std::string_view hardware,
                                std::string_view firmware) {
    const CatalogueParse parsed = ParseCatalogue(catalogue_text);
    if (!parsed.catalogue) return Dump({{"error", parsed.error}});
    const std::optional<int> hw = ParseVersionText(hardware);
    const std::optional<int> fw = ParseVersionText(firmware);
    // One illegal version is enough to refuse, and the message quotes both texts as they were
    // given.
    if (!hw || !fw)
        return Dump({{"error", "versions such as 1.005 expected, not '" + std::string(hardware) +
                                   "', '" + std::string(firmware) + "'"}});
    const ReleaseChoice choice = ChooseRelease(*parsed.catalogue, *hw, *fw);
    Json doc = {{"outcome", OutcomeName(choice.outcome)},
                {"hardware", VersionText(*hw)},
                {"firmware", VersionText(*fw)}};
    // A null release leaves the key out altogether rather than writing a null.
    if (const CatalogueRelease* r = choice.release) {
        doc["release"] = {{"file", r->file},
                          {"size", r->size},
                          {"sha256", r->sha256},
                          {"kind", KindText(r->kind)},
                          {"hardware", VersionText(r->hardware)},
                          {"firmware", VersionText(r->firmware)},
                          {"date", r->date},
                          {"notes", {{"en", r->notes_en}, {"zh", r->notes_zh}}}};
    }
    return Dump(doc);
}

}  // namespace gimbal::web
