/*
 * Builds synthetic firmware files in memory and works out from such a file what each board should
 * hold after flashing. MakeSampleFirmware appends pseudo-random image bytes and then a trailer of
 * 16 or 32 bytes. ExpectedBoardImage finds the image again by counting back from the end of the
 * file, so the two must agree on the trailer layout. IsSampleKind decides which kinds can be built
 * or parsed.
 */
#include "sim/sample_firmware.h"

#include <algorithm>

namespace gimbal::sim {
namespace {

// 5 brand bytes, 5 zeros, selector, tag and 4 version bytes make 16; MakeSampleFirmware must
// append exactly that many.
constexpr std::uint32_t kSingleTrailer = 16;
// 5 brand bytes, 3 zeros, 12 size bytes, 6 zeros, board count, 0x20 and 4 version bytes make 32.
constexpr std::uint32_t kBoardsTrailer = 32;

// Deterministic bytes that differ by seed and position; every value occurs,
// 0xAA 0x55 and 0xFF included, so frame boundaries are tested too.
void FillImage(std::vector<std::uint8_t>& out, std::uint32_t size, std::uint32_t seed) {
    std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (std::uint32_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(static_cast<std::uint8_t>(x >> 24));
    }
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes five bytes whatever the brand's length: a shorter one is padded with zeros and a longer
// one cut, so the fields behind it keep their offsets.
void PutBrand(std::vector<std::uint8_t>& out, std::string_view brand) {
    for (std::size_t i = 0; i < 5; ++i)
        out.push_back(i < brand.size() ? static_cast<std::uint8_t>(brand[i]) : 0);
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool IsSampleKind(int kind) {
    return kind == 2 || kind == 3 || (kind >= 0x11 && kind <= 0x13);
}

std::vector<std::uint8_t> MakeSampleFirmware(int kind, const SampleFirmwareOptions& options) {
    std::vector<std::uint8_t> file;
    if (!IsSampleKind(kind)) return file;
    if (kind == 2 || kind == 3) {
        FillImage(file, options.image_size, options.seed);
        PutBrand(file, options.brand);
        file.insert(file.end(), 5, 0x00);
        file.push_back(0xFF);                     // selector
        file.push_back(kind == 3 ? 0x10 : 0x12);  // tag
        file.insert(file.end(), options.version, options.version + 4);
        return file;
    }
    // Seed 1 gives the boards streams 3, 4 and 5, seed 2 gives 6, 7 and 8, so neighbouring seeds
    // share no stream.
    for (int board = 0; board < 3; ++board)
        FillImage(file, options.board_size[board],
                  options.seed * 3 + static_cast<std::uint32_t>(board));
    PutBrand(file, options.brand);
    file.insert(file.end(), 3, 0x00);
    for (std::uint32_t size : options.board_size) PutLe32(file, size);
    file.insert(file.end(), 6, 0x00);
    file.push_back(static_cast<std::uint8_t>(kind - 0x10));  // board count
    file.push_back(0x20);
    file.insert(file.end(), options.version, options.version + 4);
    return file;
}

std::string_view SampleFirmwareSuffix(int kind) {
    return kind == 2 || kind == 3 ? ".tuvo" : ".bin";
}

std::vector<std::uint8_t> ExpectedBoardImage(const std::vector<std::uint8_t>& file, int kind,
                                             int board) {
    if (board < 1 || board > 3) return {};
    if (kind == 2 || kind == 3) {
        if (file.size() < kSingleTrailer || (kind == 2 && board == 3)) return {};
        return {file.begin(), file.end() - kSingleTrailer};
    }
    if (!IsSampleKind(kind) || file.size() < kBoardsTrailer) return {};
    // A 0x11 file still carries three images, but only board 3 is expected to take one.
    if (kind == 0x11 && board != 3) return {};
    const std::uint8_t* trailer = file.data() + file.size() - kBoardsTrailer;
    const std::uint64_t area = file.size() - kBoardsTrailer;
    std::uint64_t offset = 0;
    // The sizes start 8 bytes into the trailer, behind brand and zeros. With the default sizes
    // board 3 starts at 2129 + 1056 = 3185 and ends at 3185 + 3668 = 6853, the end of the image
    // area. The 64-bit sum cannot wrap, so the check against area holds for any sizes read.
    for (int i = 0; i < board - 1; ++i) offset += Le32(trailer + 8 + 4 * i);
    const std::uint64_t size = Le32(trailer + 8 + 4 * (board - 1));
    if (offset + size > area) return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(offset),
            file.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

std::optional<int> ParseSampleKind(std::string_view text) {
    // The prefix is optional and the digits are hex either way: "11" gives 1 * 16 + 1 = 17, which
    // is 0x11, while "17" gives 23 and is refused. A bare "0x" leaves nothing and is refused too.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    if (!IsSampleKind(value)) return std::nullopt;
    return value;
}

}  // namespace gimbal::sim
