/*
 * Starts a simulated gimbal on construction and forwards calls to it; after a failed start they
 * give an empty path, an empty image or no action.
 */
#include "tests/kit/held_gimbal.h"

namespace gimbal::kit {

// Start receives the address of reason_, so reason_ must stay declared before gimbal_ and be
// constructed first.
HeldGimbal::HeldGimbal(sim::SimulationOptions options)
    : gimbal_(sim::SimulatedGimbal::Start(options, &reason_)) {}

const std::string& HeldGimbal::path() const {
    static const std::string kNone;
    return gimbal_ ? gimbal_->path() : kNone;
}

std::vector<std::uint8_t> HeldGimbal::Stored(int board) {
    return gimbal_ ? gimbal_->StoredImage(board) : std::vector<std::uint8_t>{};
}

void HeldGimbal::WithDevice(const std::function<void(sim::GimbalDevice&)>& fn) {
    if (gimbal_) gimbal_->WithDevice(fn);
}

}  // namespace gimbal::kit
