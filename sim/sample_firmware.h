#pragma once
// Synthetic firmware files for the simulated gimbal and the tests: made-up
// images behind real trailers, so every kind the loader knows can be tried
// without anybody's firmware.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gimbal::sim {

struct SampleFirmwareOptions {
    // Image area of a single-image file (kinds 2 and 3).
    std::uint32_t image_size = 5 * 1056 + 300;
    // ID1, ID2, ID3 images of a three-image file (kinds 0x11..0x13). The
    // sizes differ, and one is a whole number of packets, so a mix-up of
    // boards or a wrong short packet shows.
    std::uint32_t board_size[3] = {2 * 1056 + 17, 1056, 3 * 1056 + 500};
    // Hardware whole, thousandths, firmware whole, thousandths.
    std::uint8_t version[4] = {1, 5, 2, 10};
    std::string_view brand = "zevra";  // or "kolpa"
    std::uint32_t seed = 1;            // image contents
};

// The kinds a sample can be made of: 2, 3, 0x11, 0x12, 0x13.
bool IsSampleKind(int kind);

// The whole file, trailer included. Empty for a kind that is not a sample kind.
std::vector<std::uint8_t> MakeSampleFirmware(int kind, const SampleFirmwareOptions& options = {});

// The file name ending the loader needs to see this kind: ".tuvo" for the
// single images (kind 2 exists only under that name), ".bin" otherwise.
std::string_view SampleFirmwareSuffix(int kind);

// The image a board must end up with after flashing `file` of `kind`: the
// single image for every board it goes to, or the board's own image.
std::vector<std::uint8_t> ExpectedBoardImage(const std::vector<std::uint8_t>& file, int kind,
                                             int board);

// Parses "2", "3", "0x11", "0x12", "0x13" (also "11".."13" read as hex).
std::optional<int> ParseSampleKind(std::string_view text);

}  // namespace gimbal::sim
