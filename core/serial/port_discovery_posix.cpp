// Placeholder bodies; the serial back end replaces them.
#include "serial/port_discovery.h"

#include <algorithm>

namespace gimbal {
namespace {
class NoPorts : public PortDiscovery {
public:
    std::vector<std::string> EnumSerialPorts() override { return {}; }
};
}  // namespace
std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() { return std::make_unique<NoPorts>(); }
std::vector<std::string> SortPortNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace gimbal
