// Placeholder; the ports subcommand replaces it.
#include "cli.h"

namespace gimbalctl {
int RunPorts(const Args&, Io& io) { return UsageError(io, "ports is not available yet"); }
}  // namespace gimbalctl
