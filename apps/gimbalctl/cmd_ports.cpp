/*
 * Lists the ports that a discovery object made for this call finds, as JSON or text, and returns
 * kExitOk even when there are none.
 */
#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/ports_output.h"
#include "core/serial/port_discovery.h"

namespace gimbalctl {

int RunPorts(const PortsOptions& options, Io& io) {
    const auto discovery = gimbal::MakeSystemPortDiscovery();
    const std::vector<PortEntry> ports = ListPorts(*discovery);
    if (options.json)
        PrintPortsJson(ports, io.out);
    else
        PrintPortsText(ports, io.out);
    return kExitOk;
}

}  // namespace gimbalctl
