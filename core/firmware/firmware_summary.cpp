/*
 * Decides from a file's name, length and last bytes which kind of firmware it is and how its
 * images split into packets. InspectFirmware cuts off the tail and hands it to InspectTrailer,
 * which settles the kind, the trailer's place, the brand and the packet plans in that order. Each
 * step relies on the one before, and a failed one returns the summary as filled so far, with legal
 * still false.
 */
#include "core/firmware/firmware_summary.h"

#include <cstring>

namespace gimbal {
namespace {

constexpr std::string_view kTuvoEnding = ".tuvo";
constexpr std::uint32_t kSingleTrailer = 16;
constexpr std::uint32_t kBoardsTrailer = 32;

constexpr std::uint8_t kTagThreeBoards = 0x10;
constexpr std::uint8_t kTagTwoBoards = 0x12;
constexpr std::uint8_t kTagOldThreeBoards = 0x00;
constexpr std::uint8_t kTagImages = 0x20;

// The match is case-sensitive. The size test comes first because the subtraction would wrap for a
// path shorter than the ending.
bool HasTuvoName(std::string_view path) {
    return path.size() >= kTuvoEnding.size() &&
           path.substr(path.size() - kTuvoEnding.size()) == kTuvoEnding;
}

// With the .tuvo name the result is never illegal; without it the tag and selector must form a
// known pair. Tag 0x20 with selector 3 gives 0x11 + 2 = 0x13.
int Classify(bool tuvo_name, std::uint8_t selector, std::uint8_t tag) {
    if (tuvo_name) {
        if ((tag == kTagOldThreeBoards && selector == 0x00) ||
            (tag == kTagThreeBoards && selector == 0xFF))
            return kKindThreeBoards;
        if (tag == kTagTwoBoards && selector == 0xFF) return kKindTwoBoards;
        // Any other tag stays a three-board image; the marker check decides.
        return kKindThreeBoards;
    }
    if (tag == kTagThreeBoards) return selector == 0xFF ? kKindThreeBoards : kKindIllegal;
    if (tag == kTagImages && selector >= 1 && selector <= 3) return kKindImages1 + (selector - 1);
    return kKindIllegal;
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Needs five readable bytes at p. The returned view points at static text, not into p, so a
// summary may outlive the file's bytes.
std::string_view BrandAt(const std::uint8_t* p) {
    static constexpr std::string_view kBrands[] = {"zevra", "kolpa"};
    for (std::string_view brand : kBrands)
        if (std::memcmp(p, brand.data(), brand.size()) == 0) return brand;
    return {};
}

}  // namespace

std::string_view KindDescription(int kind) {
    switch (kind) {
        case kKindThreeBoards:
            return "one image for ID3, ID2 and ID1";
        case kKindTwoBoards:
            return "one image for ID2 and ID1";
        case kKindImages1:
            return "three images, board count 1";
        case kKindImages2:
            return "three images, board count 2";
        case kKindImages3:
            return "three images, board count 3";
        default:
            return "illegal";
    }
}

int KindFromName(std::string_view path) {
    return HasTuvoName(path) ? kKindThreeBoards : kKindIllegal;
}

FirmwareSummary InspectFirmware(std::string_view path, std::span<const std::uint8_t> bytes) {
    const std::size_t tail = bytes.size() < kLongestTrailer ? bytes.size() : kLongestTrailer;
    return InspectTrailer(path, bytes.size(), bytes.last(tail));
}

FirmwareSummary InspectTrailer(std::string_view path, std::uint64_t length,
                               std::span<const std::uint8_t> tail) {
    FirmwareSummary s;
    const bool tuvo_name = HasTuvoName(path);
    // Byte i from the end of the file; the tail holds the last 32 at most.
    const auto from_end = [&](std::size_t i) { return tail.data() + (tail.size() - i); };

    // Too short to hold a selector and a tag: the name alone speaks.
    if (length < 6 || tail.size() < 6) {
        s.kind = tuvo_name ? kKindThreeBoards : kKindIllegal;
        return s;
    }
    // Selector and tag sit right before the last four bytes in both trailer sizes, so they can be
    // read before the size is known.
    s.kind = Classify(tuvo_name, *from_end(6), *from_end(5));
    if (s.kind == kKindIllegal) return s;

    const bool single = IsSingleImageKind(s.kind);
    const std::uint32_t trailer = single ? kSingleTrailer : kBoardsTrailer;
    // Files larger than 4 GiB cannot carry a sound image area either.
    if (length < trailer || tail.size() < trailer || length > 0xFFFFFFFFu) return s;
    s.trailer_fits = true;
    // The checks above keep this from wrapping below zero or losing high bits.
    s.trailer_offset = static_cast<std::uint32_t>(length - trailer);
    const std::uint8_t* t = from_end(trailer);

    s.brand = BrandAt(t);
    if (s.brand.empty()) return s;

    // The version fills the last four bytes of either trailer: 12 to 15 of 16, or 28 to 31 of 32.
    const std::uint8_t* version = t + (single ? 12 : 28);
    for (int i = 0; i < 4; ++i) {
        s.version[i] = static_cast<std::int8_t>(version[i]);
        s.start_bytes[i] = t[12 + i];
    }

    if (single) {
        s.single = MakePacketPlan(s.trailer_offset);
        const int p = static_cast<int>(s.single.count());
        s.total_packets = s.kind == kKindThreeBoards ? 3 * p : 2 * p;
        // With 2 packets, kind 3 gives a total of 6 and an upper end of 9; kind 2 gives 4 and 6.
        s.progress_upper = s.kind == kKindThreeBoards ? 3 * (p + 1) : 2 * p + 2;
        // 255 packets hold 269280 bytes, and one byte more needs a 256th. Such a file is still
        // legal, but not sendable.
        s.too_large = s.single.count() > kMaxDataPackets;
    } else {
        // The sum is 64 bits wide so that three 32-bit sizes cannot wrap past the check in the
        // loop. Sizes 1000, 1500 and 600 in a 3000-byte area get offsets 0, 1000 and 2500, then
        // fail at 3100.
        std::uint64_t offset = 0;
        for (int board = 0; board < 3; ++board) {
            const std::uint32_t size = ReadLe32(t + 8 + 4 * board);
            s.board_offset[board] = static_cast<std::uint32_t>(offset);
            s.board[board] = MakePacketPlan(size);
            offset += size;
            if (offset > s.trailer_offset) return s;  // images would reach past the image area
        }
        std::uint64_t total = 0;
        for (const PacketPlan& plan : s.board) {
            total += plan.count();
            // The limit holds for each image by itself, not for the total; one oversized image
            // marks the whole file.
            s.too_large = s.too_large || plan.count() > kMaxDataPackets;
        }
        // Sizes within a 4 GiB image area keep this far below int range.
        s.total_packets = static_cast<int>(total);
        s.progress_upper = s.total_packets + 1;
    }
    s.legal = true;
    return s;
}

}  // namespace gimbal
