// Placeholder bodies; the calibration commands replace them.
#include "shell/main_window_core.h"

namespace gimbal {
void MainWindowCore::OnSendCommand(std::uint8_t*, int) {}
void MainWindowCore::OnCalibrationReply(const std::uint8_t*) {}
}  // namespace gimbal
