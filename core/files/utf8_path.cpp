#include "core/files/utf8_path.h"

namespace gimbal {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // A char8_t source is decoded as UTF-8 on every system; a char source
    // would go through the ANSI code page on Windows.
    const std::u8string_view text(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
    return std::filesystem::path(text);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace gimbal
