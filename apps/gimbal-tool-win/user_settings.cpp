#include "apps/gimbal-tool-win/user_settings.h"

#include <string_view>

#include "apps/gimbal-tool-win/win32.h"

namespace gimbal::win {
namespace {

constexpr wchar_t kKey[] = L"Software\\QUORVANTI\\Gimbal Tool";
constexpr wchar_t kLanguageValue[] = L"Language";
// Stored as the --lang option spells it, so a person reading the registry
// knows it at once.
constexpr std::wstring_view kEnglish = L"en";
constexpr std::wstring_view kChinese = L"zh";

}  // namespace

std::optional<std::uint8_t> SavedLanguage() {
    wchar_t value[8] = {};
    DWORD size = sizeof value;  // RegGetValueW ends the text itself
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, kLanguageValue, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring_view text(value);
    if (text == kEnglish) return LANG_ENGLISH;
    if (text == kChinese) return LANG_CHINESE;
    return std::nullopt;
}

bool SaveLanguage(std::uint8_t language) {
    const std::wstring_view text = language == LANG_ENGLISH ? kEnglish : kChinese;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key, kLanguageValue, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(text.data()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace gimbal::win
