// Placeholder bodies; the calibration answers replace them.
#include "sim/calibration_responder.h"

namespace gimbal::sim {
bool CalibrationResponder::IsCalibrationCode(std::uint8_t code) { return code >= 0x34 && code <= 0xF4; }
std::optional<std::vector<std::uint8_t>> CalibrationResponder::Answer(const std::uint8_t*, int) {
    return std::nullopt;
}
}  // namespace gimbal::sim
