#include <ostream>

#include "apps/gimbalctl/cli.h"
#include "core/serial/port_discovery.h"

namespace gimbalctl {

int RunPorts(const Args& args, Io& io) {
    if (!args.empty()) return UsageError(io, "ports takes no arguments");
    for (const std::string& name :
         gimbal::SortPortNames(gimbal::MakeSystemPortDiscovery()->EnumSerialPorts()))
        io.out << name << "\n";
    return kExitOk;
}

}  // namespace gimbalctl
