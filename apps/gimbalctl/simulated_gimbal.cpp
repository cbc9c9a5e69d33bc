// Interim: the device model and the pty wire are not in the tree yet.
#include "simulated_gimbal.h"

#include "session.h"

namespace gimbalctl {

struct SimulatedGimbal::Parts {
    std::string path;
};

void AddFaultOptions(OptionParser&, SimulationOptions&) {}

std::unique_ptr<SimulatedGimbal> SimulatedGimbal::Start(const SimulationOptions&,
                                                        std::string* reason) {
    *reason = "the simulated gimbal is not built yet";
    return nullptr;
}

SimulatedGimbal::SimulatedGimbal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SimulatedGimbal::~SimulatedGimbal() = default;
const std::string& SimulatedGimbal::path() const {
    return parts_->path;
}
std::vector<std::string> SimulatedGimbal::Summary() {
    return {};
}

}  // namespace gimbalctl
