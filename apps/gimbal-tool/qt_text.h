#pragma once
// The tool's texts are UTF-8 throughout; Qt wants them as QString.
#include <string_view>

#include <QString>

namespace gimbal::gui {

inline QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace gimbal::gui
