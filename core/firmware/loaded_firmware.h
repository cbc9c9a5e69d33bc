#pragma once
// A firmware file as read: its bytes and what the loader found in them.
// Immutable once made, so one load can be shared by every port that sends it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/crypto/sha256.h"
#include "core/firmware/firmware_summary.h"

namespace gimbal {

class LoadedFirmware {
  public:
    // `path` is the name the bytes were classified under.
    LoadedFirmware(std::string path, std::vector<std::uint8_t> bytes);
    // A file larger than kMaxFirmwareFileSize, judged by its `length` and last
    // bytes (`tail`) alone: its bytes stay on disk, and a legal trailer is
    // too large to send.
    static std::shared_ptr<const LoadedFirmware> FromTrailer(std::string path, std::uint64_t length,
                                                             std::span<const std::uint8_t> tail);

    const std::string& path() const { return path_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const FirmwareSummary& summary() const { return summary_; }
    int kind() const { return summary_.kind; }
    // Legal and within the one-byte packet index: an upgrade can send it.
    bool sendable() const { return summary_.legal && !summary_.too_large; }
    // None where the system's hash library failed or the bytes were never
    // read (FromTrailer).
    const std::optional<Sha256Digest>& sha256() const { return sha256_; }

    // The plan of the single image (kinds 2 and 3); null unless sendable.
    const PacketPlan* single_plan() const;
    // The plan of board 1..3's own image (kinds 0x11..0x13); null unless sendable.
    const PacketPlan* board_plan(int board) const;
    // Where board 1..3's image starts in bytes(); 0 outside the three-image kinds.
    std::uint32_t board_offset(int board) const;

  private:
    LoadedFirmware(std::string path, FirmwareSummary summary);

    std::string path_;
    std::vector<std::uint8_t> bytes_;
    FirmwareSummary summary_;
    std::optional<Sha256Digest> sha256_;
};

}  // namespace gimbal
