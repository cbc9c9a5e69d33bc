#pragma once
// The window's own choices kept for the next start, in the user's part of
// the registry: HKEY_CURRENT_USER\Software\QUORVANTI\Gimbal Tool (the
// installer keeps the machine's under the same name in HKEY_LOCAL_MACHINE).
#include <cstdint>
#include <optional>
#include <string>

namespace gimbal::win {

// The language the user last chose in the window (LANG_ENGLISH or
// LANG_CHINESE); none when never chosen or unreadable.
std::optional<std::uint8_t> SavedLanguage();
// Keeps `language` for the next start; false when the registry refused it.
bool SaveLanguage(std::uint8_t language);

// The public key file a catalogue's signature must verify with (UTF-8);
// empty when none is set: catalogues are then used unsigned.
std::string SavedTrustedKey();
// Keeps `path` (empty: no trusted key); false when the registry refused it.
bool SaveTrustedKey(const std::string& path);

}  // namespace gimbal::win
