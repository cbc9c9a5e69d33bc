#pragma once
// `gimbalctl ports`: the port list with what the system knows of each port,
// as text (one port per line, its path first) or as a JSON array.
#include <iosfwd>
#include <string>
#include <vector>

#include "core/serial/port_discovery.h"

namespace gimbalctl {

struct PortEntry {
    std::string path;
    gimbal::PortIdentity identity;
};

// The ports in the order the window lists them, each with its identity.
std::vector<PortEntry> ListPorts(gimbal::PortDiscovery& discovery);

// "PATH  DESCRIPTION", the descriptions in one column; a port the system
// says nothing about is its path alone.
void PrintPortsText(const std::vector<PortEntry>& ports, std::ostream& out);
// [{"path": ..., "driver": ..., "vendor_id": ..., "product_id": ...,
//   "manufacturer": ..., "product": ..., "serial": ...}, ...]; a field the
// system does not know is null.
void PrintPortsJson(const std::vector<PortEntry>& ports, std::ostream& out);

}  // namespace gimbalctl
