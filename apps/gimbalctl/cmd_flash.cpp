// Placeholder; the flash subcommand replaces it.
#include "cli.h"

namespace gimbalctl {
int RunFlash(const Args&, Io& io) { return UsageError(io, "flash is not available yet"); }
}  // namespace gimbalctl
