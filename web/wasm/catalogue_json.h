#pragma once
// The page's view of a release catalogue: the core parses it and chooses the
// gimbal's release; the page fetches, verifies (WebCrypto) and downloads.
#include <string>
#include <string_view>

namespace gimbal::web {

// {"error": "..."} when the catalogue or the versions are not legal; else
// {"outcome": "update"|"up-to-date"|"no-release", "hardware", "firmware",
//  "release": {"file", "size", "sha256", "kind", "hardware", "firmware",
//  "date", "notes": {"en", "zh"}}} (no "release" for "no-release").
std::string CatalogueChoiceJson(std::string_view catalogue_text, std::string_view hardware,
                                std::string_view firmware);

}  // namespace gimbal::web
