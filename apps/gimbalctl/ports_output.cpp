/*
 * Gathers the serial ports with what is known of each, then prints them as aligned text or as
 * JSON. ListPorts does all the querying; the two printers work on its result alone and keep its
 * order.
 */
#include "apps/gimbalctl/ports_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

namespace gimbalctl {

std::vector<PortEntry> ListPorts(gimbal::PortDiscovery& discovery) {
    std::vector<PortEntry> ports;
    for (std::string& path : gimbal::SortPortNames(discovery.EnumSerialPorts())) {
        // Identified first, because the next line moves the path away.
        gimbal::PortIdentity identity = discovery.IdentifyPort(path);
        ports.push_back({std::move(path), std::move(identity)});
    }
    return ports;
}

void PrintPortsText(const std::vector<PortEntry>& ports, std::ostream& out) {
    // Descriptions start two columns after the longest path: with COM3 and COM12 the width is 5,
    // so COM3 is followed by three spaces and COM12 by two.
    std::size_t width = 0;
    for (const PortEntry& port : ports) width = std::max(width, port.path.size());
    for (const PortEntry& port : ports) {
        const std::string description = gimbal::DescribePort(port.identity);
        out << port.path;
        if (!description.empty())
            out << std::string(width - port.path.size() + 2, ' ') << description;
        out << "\n";
    }
}

void PrintPortsJson(const std::vector<PortEntry>& ports, std::ostream& out) {
    // An unknown value becomes null rather than an empty string, so each entry has the same keys.
    const auto field = [](const std::string& value) {
        return value.empty() ? nlohmann::json(nullptr) : nlohmann::json(value);
    };
    nlohmann::json list = nlohmann::json::array();
    for (const PortEntry& port : ports) {
        const gimbal::PortIdentity& id = port.identity;
        list.push_back({
            {"path", port.path},
            {"driver", field(id.driver)},
            {"vendor_id", field(id.vendor_id)},
            {"product_id", field(id.product_id)},
            {"manufacturer", field(id.manufacturer)},
            {"product", field(id.product)},
            {"serial", field(id.serial)},
        });
    }
    // A device's strings are whatever bytes it reports: bytes that are not
    // UTF-8 become U+FFFD rather than an exception.
    out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace gimbalctl
