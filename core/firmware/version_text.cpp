/*
 * Converts versions between text, doubles and whole thousandths, rounding where a double is turned
 * into either of the others.
 */
#include "core/firmware/version_text.h"

#include <cmath>
#include <cstdio>

namespace gimbal {

std::string VersionText(double version) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", version);
    return text;
}

std::string VersionText(int thousandths) {
    // Dividing by 1000.0 selects the double overload; an integer division would call this function
    // again without end.
    return VersionText(thousandths / 1000.0);
}

std::optional<int> ParseVersionText(std::string_view text) {
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    // Six whole digits at most and three decimals make nine digits, which fit an int. "1.005" has
    // its point at 1 and a size of 5.
    if (point == std::string_view::npos || point == 0 || point > 6 || text.size() != point + 4)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int VersionFromBytes(int whole, int thousandths) {
    return whole * 1000 + thousandths;
}

int VersionFromReply(double version) {
    // The product can fall just under the whole number, and a plain cast would then lose one
    // thousandth.
    return static_cast<int>(std::lround(version * 1000.0));
}

}  // namespace gimbal
