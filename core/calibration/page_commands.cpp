// Placeholder bodies; the calibration pages' commands replace them.
#include "shell/main_window_core.h"

namespace gimbal {
void MainWindowCore::OnBnClickedInitGyro() {}
void MainWindowCore::OnBnClickedCalibrAcc() {}
void MainWindowCore::OnBnClickedReadAcc() {}
void MainWindowCore::OnBnClickedResetPara() {}
void MainWindowCore::OnBnClickedReadVer() {}
void MainWindowCore::OnBnClickedSaveAll() {}
void MainWindowCore::OnAttitudeTimer() {}
void MainWindowCore::OnBnClickedUp() {}
void MainWindowCore::OnBnClickedDown() {}
void MainWindowCore::OnBnClickedMiddle() {}
void MainWindowCore::OnBnClickedLeft() {}
void MainWindowCore::OnBnClickedRight() {}
void MainWindowCore::OnBnClickedSave() {}
void MainWindowCore::SendToMainWindow(std::uint8_t*, int) {}
void MainWindowCore::SendCommand(std::uint8_t, std::uint8_t, std::optional<std::uint8_t>) {}
void MainWindowCore::StartTimedRequest(int) {}
}  // namespace gimbal
