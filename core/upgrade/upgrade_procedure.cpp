// Placeholder bodies; the upgrade procedure replaces them.
#include "shell/main_window_core.h"

namespace gimbal {
void MainWindowCore::OpenFirmwareFile() {}
void MainWindowCore::DownloadFirmware() {}
void MainWindowCore::UpgradeTick() {}
void MainWindowCore::OnConnectTimeout() {}
void MainWindowCore::OnUpgradeReply(const std::uint8_t*) {}
void MainWindowCore::SendStartCommand() {}
PacketResult MainWindowCore::SendImagePacket(int, std::uint32_t) { return PacketResult::out_of_range; }
PacketResult MainWindowCore::SendBoardPacket(int, std::uint32_t) { return PacketResult::out_of_range; }
void MainWindowCore::FinishUpgrade() {}
void MainWindowCore::RestorePort() {}
void MainWindowCore::ServePacketRequest(int, std::uint32_t) {}
void MainWindowCore::ProgressThreeBoards() {}
void MainWindowCore::ProgressTwoBoards() {}
void MainWindowCore::ProgressThreeImages() {}
void MainWindowCore::StopUpgrade(bool) {}
}  // namespace gimbal
