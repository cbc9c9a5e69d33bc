// Windows has no pseudo-terminals, so `simulate` cannot serve a gimbal there.
#include <ostream>

#include "apps/gimbalctl/cli.h"
#include "sim/simulated_gimbal.h"

namespace gimbalctl {

int RunSimulate(const SimulateOptions&, Io& io) {
    io.err << "gimbalctl: " << gimbal::sim::kNoPseudoTerminalText << "\n";
    return kExitPortError;
}

}  // namespace gimbalctl
