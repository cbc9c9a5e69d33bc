// The firmware loader on arbitrary file contents. Input: one byte choosing
// the file name (the name takes part in classifying), then the file. The
// bytes sit in a buffer of their exact size, so a read past the file is a
// heap overflow the address sanitizer reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/firmware/firmware_loader.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kNames[] = {"gimbal.bin",   "gimbal.tuvo",    "gimbal.1tuvo",
                                         "gimbal.2tuvo", "gimbal.3tuvo",   "GIMBAL.TUVO",
                                         "gimbal",       "gimbal.tuvo.bin"};
    const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const std::vector<std::uint8_t> file(data + 1, data + size);

    const gimbal::FirmwareSummary s = gimbal::InspectFirmware(name, file);
    if (!s.legal) return 0;

    // A legal file's images lie inside its image area, in front of the trailer.
    FUZZ_CHECK(s.trailer_offset < file.size());
    if (gimbal::IsSingleImageKind(s.kind)) {
        FUZZ_CHECK(s.single.size == s.trailer_offset);
        FUZZ_CHECK(s.single.count() * gimbal::kPacketSize >= s.single.size);
    } else {
        FUZZ_CHECK(gimbal::IsThreeImageKind(s.kind));
        for (int board = 0; board < 3; ++board) {
            const std::uint64_t end = std::uint64_t{s.board_offset[board]} + s.board[board].size;
            FUZZ_CHECK(end <= s.trailer_offset);
        }
    }
    FUZZ_CHECK(s.total_packets >= 0 && s.progress_upper > 0);
    return 0;
}
