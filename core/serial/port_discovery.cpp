// What every platform's port discovery shares: the list's order and the
// words for a port's identity.
#include "core/serial/port_discovery.h"

#include <algorithm>
#include <cctype>

namespace gimbal {
namespace {

// Case-insensitive, as a sorted list box compares.
bool TextLess(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace

std::string DescribePort(const PortIdentity& identity) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ", ";
        text += part;
    };
    add(identity.driver);
    if (!identity.vendor_id.empty() || !identity.product_id.empty())
        add("USB " + identity.vendor_id + ":" + identity.product_id);
    add(identity.manufacturer);
    add(identity.product);
    if (!identity.serial.empty()) add("serial " + identity.serial);
    return text;
}

std::vector<std::string> SortPortNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (TextLess(a, b)) return true;
        if (TextLess(b, a)) return false;
        return a < b;  // same text but for case: keep a fixed order
    });
    return names;
}

}  // namespace gimbal
