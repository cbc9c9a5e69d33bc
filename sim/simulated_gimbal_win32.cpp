// Windows has no pseudo-terminals, so the simulated gimbal cannot run there:
// Start says so. Run the simulator on Linux and reach it through a COM port
// (under Wine, a dosdevices link to its pty).
#include "sim/gimbal_device.h"
#include "sim/simulated_gimbal.h"

namespace gimbal::sim {

struct SimulatedGimbal::Parts {};

std::unique_ptr<SimulatedGimbal> SimulatedGimbal::Start(const SimulationOptions&,
                                                        std::string* reason, const std::string&) {
    if (reason != nullptr) *reason = kNoPseudoTerminalText;
    return nullptr;
}

SimulatedGimbal::~SimulatedGimbal() = default;

// Start makes no object, so none of these is ever reached.
const std::string& SimulatedGimbal::path() const {
    static const std::string kNone;
    return kNone;
}

void SimulatedGimbal::WithDevice(const std::function<void(GimbalDevice&)>&) {}

std::vector<std::uint8_t> SimulatedGimbal::StoredImage(int) {
    return {};
}

void SimulatedGimbal::Stop() {}

std::vector<std::string> SimulatedGimbal::Summary() {
    return {};
}

}  // namespace gimbal::sim
