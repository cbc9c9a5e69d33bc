/*
 * Keeps the language and the trusted key's path as text values under one registry key of the
 * current user. The public functions convert to and from that text and share one reader and one
 * writer. A failed read counts as no value, while a failed write returns false. Nothing is cached,
 * so each read asks the registry again.
 */
#include "apps/gimbal-tool-win/user_settings.h"

#include <string_view>

#include "apps/gimbal-tool-win/win32.h"
#include "apps/gimbal-tool-win/win_text.h"

namespace gimbal::win {
namespace {

constexpr wchar_t kKey[] = L"Software\\QUORVANTI\\Gimbal Tool";
constexpr wchar_t kLanguageValue[] = L"Language";
constexpr wchar_t kTrustedKeyValue[] = L"TrustedKey";
// Stored as the --lang option spells it, so a person reading the registry
// knows it at once.
constexpr std::wstring_view kEnglish = L"en";
constexpr std::wstring_view kChinese = L"zh";

std::optional<std::wstring> ReadText(const wchar_t* name) {
    DWORD size = 0;
    // The first call asks only for the size, in bytes.
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The size now counts what was read, terminator included, which the loop strips.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool WriteText(const wchar_t* name, std::wstring_view text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring ended(text);
    // The terminator is stored too: "zh" takes three characters, six bytes.
    const auto bytes = static_cast<DWORD>((ended.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(ended.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

std::optional<std::uint8_t> SavedLanguage() {
    const std::optional<std::wstring> text = ReadText(kLanguageValue);
    // An absent value equals neither text, so it ends as none, like an unknown one.
    if (text == kEnglish) return LANG_ENGLISH;
    if (text == kChinese) return LANG_CHINESE;
    return std::nullopt;
}

bool SaveLanguage(std::uint8_t language) {
    // Anything but LANG_ENGLISH is stored as Chinese.
    return WriteText(kLanguageValue, language == LANG_ENGLISH ? kEnglish : kChinese);
}

std::string SavedTrustedKey() {
    return Narrow(ReadText(kTrustedKeyValue).value_or(L""));
}

bool SaveTrustedKey(const std::string& path) {
    return WriteText(kTrustedKeyValue, Widen(path));
}

}  // namespace gimbal::win
