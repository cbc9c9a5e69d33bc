#include "core/serial/port_name.h"

#include <cctype>
#include <limits>

namespace gimbal {

std::optional<std::string> WindowsDeviceName(int port) {
    if (port < kMinComPort || port > kMaxComPort) return std::nullopt;
    const std::string name = "COM" + std::to_string(port);
    // From COM10 on the name is only reachable through the device namespace.
    return port < 10 ? name : "\\\\.\\" + name;
}

std::optional<int> ParseComPort(std::string_view text) {
    // What sscanf(text, "COM%d", &n) accepts: the exact letters, optional
    // white space, an optional sign and at least one digit; anything after
    // the digits is ignored.
    constexpr std::string_view kPrefix = "COM";
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::size_t i = kPrefix.size();
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Out of int's range sscanf's result is undefined; take it as no number.
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    if (i == digits) return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace gimbal
