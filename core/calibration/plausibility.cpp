/*
 * Turns the text of a reading box into a number and judges numbers as green or red.
 */
#include "core/calibration/plausibility.h"

#include <climits>
#include <cstdint>

namespace gimbal {
namespace {

// Magnitudes in 64 bits: |INT_MIN| does not fit an int.
std::int64_t Magnitude(int value) {
    return value < 0 ? -std::int64_t{value} : value;
}

}  // namespace

int ReadBoxInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return 0;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // One above INT_MAX passes here because it is the magnitude of INT_MIN: "-2147483648" is
        // read, "2147483648" becomes 0 below. Stopping this early also keeps the 64-bit product
        // from overflowing on long digit strings.
        if (value > std::int64_t{INT_MAX} + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

BoxColour GyroColour(int value) {
    return Magnitude(value) <= 6 ? BoxColour::green : BoxColour::red;
}

BoxColour AccColour(std::size_t axis, const std::array<int, 3>& acc) {
    const std::int64_t a = Magnitude(acc[0]);
    const std::int64_t b = Magnitude(acc[1]);
    const std::int64_t c = Magnitude(acc[2]);
    // Without this test 0, 0, 0 would be green, as no axis is strictly largest and each is within
    // 200.
    if (a == b && b == c) return BoxColour::red;
    const std::int64_t own = Magnitude(acc[axis]);
    const std::int64_t other1 = Magnitude(acc[(axis + 1) % 3]);
    const std::int64_t other2 = Magnitude(acc[(axis + 2) % 3]);
    const bool green = own > other1 && own > other2 ? own >= 998 && own <= 1002 : own <= 200;
    return green ? BoxColour::green : BoxColour::red;
}

}  // namespace gimbal
