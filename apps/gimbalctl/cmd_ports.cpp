#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/ports_output.h"
#include "core/serial/port_discovery.h"

namespace gimbalctl {

int RunPorts(const Args& args, Io& io) {
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json")
            json = true;
        else
            return UsageError(io, "ports takes no argument but --json, not '" + arg + "'");
    }
    const auto discovery = gimbal::MakeSystemPortDiscovery();
    const std::vector<PortEntry> ports = ListPorts(*discovery);
    if (json)
        PrintPortsJson(ports, io.out);
    else
        PrintPortsText(ports, io.out);
    return kExitOk;
}

}  // namespace gimbalctl
