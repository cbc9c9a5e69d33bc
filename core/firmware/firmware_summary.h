#pragma once
// Firmware files: an image area and a 16- or 32-byte trailer carrying the
// brand marker, the layout and the versions. InspectFirmware classifies a
// file's bytes, checks them and works out their packet plan.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/firmware/packet_plan.h"

namespace gimbal {

enum FirmwareKind : int {
    kKindIllegal = 0,
    kKindTwoBoards = 2,    // one image for ID2 and ID1
    kKindThreeBoards = 3,  // one image for all three boards
    kKindImages1 = 0x11,   // three images, board count 1
    kKindImages2 = 0x12,
    kKindImages3 = 0x13,
};

constexpr bool IsSingleImageKind(int kind) {
    return kind == kKindTwoBoards || kind == kKindThreeBoards;
}
constexpr bool IsThreeImageKind(int kind) {
    return kind >= kKindImages1 && kind <= kKindImages3;
}

// A trailer is at most this long, and every byte the loader judges lies in
// the last 32 bytes of a file.
inline constexpr std::uint32_t kLongestTrailer = 32;

// The largest file an upgrade can send: three images of 255 full packets of
// 1056 bytes and the 32-byte trailer, 807872 bytes (a single image with its
// 16-byte trailer ends at 269296). A larger file is refused by its size
// before its bytes are read (ReadFirmwareFile); the pure loader keeps judging
// whatever bytes it is given.
inline constexpr std::uint64_t kMaxFirmwareFileSize =
    std::uint64_t{3} * kMaxDataPackets * kPacketSize + kLongestTrailer;
static_assert(kMaxFirmwareFileSize == 807872);

// Everything the loader decides about a file's bytes, without side effects.
struct FirmwareSummary {
    int kind = kKindIllegal;
    bool legal = false;  // a kind, a trailer that fits, a brand marker
    // Some image needs more than 255 data packets, or the file is larger than
    // kMaxFirmwareFileSize (when read from disk).
    bool too_large = false;
    std::string_view brand;            // "zevra" or "kolpa" when legal
    bool trailer_fits = false;         // the file is long enough for its kind's trailer
    std::uint32_t trailer_offset = 0;  // = the image area's size
    std::int8_t version[4] = {};       // hardware whole, thousandths, firmware whole, thousandths
    std::uint8_t start_bytes[4] = {};  // trailer bytes 12..15, sent in the start command
    PacketPlan single;                 // kinds 2 and 3
    PacketPlan board[3];               // kinds 0x11..0x13: ID1, ID2, ID3
    std::uint32_t board_offset[3] = {};
    int total_packets = 0;   // m_totalPackets
    int progress_upper = 0;  // progress range 0 .. progress_upper

    double hardware_version() const { return version[0] + version[1] / 1000.0; }
    double firmware_version() const { return version[2] + version[3] / 1000.0; }
};

// What a kind means, as `gimbalctl info` and the page say it: "three images,
// board count 3", "one image for ID3, ID2 and ID1", "illegal".
std::string_view KindDescription(int kind);

// The kind a file's name alone gives: 3 for a name ending ".tuvo", else 0.
int KindFromName(std::string_view path);

// Classifies `bytes` as a file named `path` would be; never reads outside them.
FirmwareSummary InspectFirmware(std::string_view path, std::span<const std::uint8_t> bytes);

// The same verdict from a file's length and its last min(length, 32) bytes
// (`tail`), which hold everything the loader reads.
FirmwareSummary InspectTrailer(std::string_view path, std::uint64_t length,
                               std::span<const std::uint8_t> tail);

}  // namespace gimbal
