// Placeholder; the info subcommand replaces it.
#include "cli.h"

namespace gimbalctl {
int RunInfo(const Args&, Io& io) { return UsageError(io, "info is not available yet"); }
}  // namespace gimbalctl
