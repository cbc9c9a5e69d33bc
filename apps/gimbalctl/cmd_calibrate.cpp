// Placeholder; the calibrate subcommand replaces it.
#include "cli.h"

namespace gimbalctl {
int RunCalibrate(const Args&, Io& io) { return UsageError(io, "calibrate is not available yet"); }
}  // namespace gimbalctl
