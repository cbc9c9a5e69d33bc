// Placeholder; the simulate subcommand replaces it.
#include "cli.h"

namespace gimbalctl {
int RunSimulate(const Args&, Io& io) { return UsageError(io, "simulate is not available yet"); }
}  // namespace gimbalctl
