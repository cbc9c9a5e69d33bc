// Windows has no pseudo-terminals, so the simulated gimbal cannot run there:
// `simulate` and `--port sim` say so. Run the simulator on Linux and reach
// it through a COM port (under Wine, a dosdevices link to its pty).
#include <ostream>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/simulated_gimbal.h"
#include "sim/gimbal_device.h"

namespace gimbalctl {
namespace {

constexpr const char* kNoPseudoTerminal =
    "the simulated gimbal needs a pseudo-terminal, which Windows does not have; run "
    "'gimbalctl simulate --link PATH' on Linux and open its port";

}  // namespace

struct SimulatedGimbal::Parts {};

std::unique_ptr<SimulatedGimbal> SimulatedGimbal::Start(const SimulationOptions&,
                                                        std::string* reason, const std::string&) {
    if (reason != nullptr) *reason = kNoPseudoTerminal;
    return nullptr;
}

SimulatedGimbal::~SimulatedGimbal() = default;

// Never called: Start makes no object.
const std::string& SimulatedGimbal::path() const {
    static const std::string kNone;
    return kNone;
}

int RunSimulate(const Args&, Io& io) {
    io.err << "gimbalctl: " << kNoPseudoTerminal << "\n";
    return kExitPortError;
}

}  // namespace gimbalctl
