/*
 * Converts text between UTF-8 and UTF-16 in two passes: one call measures, the next fills a string
 * of that size.
 */
#include "apps/gimbal-tool-win/win_text.h"

#include "apps/gimbal-tool-win/win32.h"

namespace gimbal::win {

std::wstring Widen(std::string_view utf8) {
    // The API call fails on a zero length.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // With the length passed, no terminator is needed or counted: the bytes C3 A9 give 1.
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), count);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    // CP_UTF8 requires the last two arguments to be null.
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), count, nullptr, nullptr);
    return out;
}

}  // namespace gimbal::win
