#include "core/firmware/loaded_firmware.h"

#include <utility>

namespace gimbal {

LoadedFirmware::LoadedFirmware(std::string path, std::vector<std::uint8_t> bytes)
    : path_(std::move(path)),
      bytes_(std::move(bytes)),
      summary_(InspectFirmware(path_, bytes_)),
      sha256_(Sha256(bytes_)) {}

const PacketPlan* LoadedFirmware::single_plan() const {
    return sendable() && IsSingleImageKind(kind()) ? &summary_.single : nullptr;
}

const PacketPlan* LoadedFirmware::board_plan(int board) const {
    if (board < 1 || board > 3 || !sendable() || !IsThreeImageKind(kind())) return nullptr;
    return &summary_.board[board - 1];
}

std::uint32_t LoadedFirmware::board_offset(int board) const {
    if (board < 1 || board > 3 || !IsThreeImageKind(kind())) return 0;
    return summary_.board_offset[board - 1];
}

}  // namespace gimbal
