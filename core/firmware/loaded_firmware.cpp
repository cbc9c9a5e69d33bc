#include "core/firmware/loaded_firmware.h"

#include <utility>

namespace gimbal {

LoadedFirmware::LoadedFirmware(std::string path, std::vector<std::uint8_t> bytes)
    : path_(std::move(path)),
      bytes_(std::move(bytes)),
      summary_(InspectFirmware(path_, bytes_)),
      sha256_(Sha256(bytes_)) {}

LoadedFirmware::LoadedFirmware(std::string path, FirmwareSummary summary)
    : path_(std::move(path)), summary_(summary) {}

std::shared_ptr<const LoadedFirmware> LoadedFirmware::FromTrailer(
    std::string path, std::uint64_t length, std::span<const std::uint8_t> tail) {
    FirmwareSummary summary = InspectTrailer(path, length, tail);
    // Past the bound no layout fits 255 packets per image: a three-image
    // trailer may claim small images, but the file still is no firmware to send.
    if (summary.legal && length > kMaxFirmwareFileSize) summary.too_large = true;
    return std::shared_ptr<const LoadedFirmware>(new LoadedFirmware(std::move(path), summary));
}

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
