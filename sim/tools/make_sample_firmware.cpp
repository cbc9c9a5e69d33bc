// make-sample-firmware KIND PATH: writes a synthetic firmware file of KIND
// (2, 3, 0x11, 0x12 or 0x13) to PATH, for trying the tool without anybody's
// firmware. PATH should end as the kind needs (.tuvo for 2 and 3).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sim/sample_firmware.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make-sample-firmware KIND PATH   (KIND: 2, 3, 0x11, 0x12, 0x13)\n");
        return 2;
    }
    const auto kind = gimbal::sim::ParseSampleKind(argv[1]);
    if (!kind) {
        std::fprintf(stderr, "make-sample-firmware: unknown kind '%s' (2, 3, 0x11, 0x12, 0x13)\n",
                     argv[1]);
        return 2;
    }
    const std::string_view path = argv[2];
    const std::string_view suffix = gimbal::sim::SampleFirmwareSuffix(*kind);
    if (*kind == 2 && !path.ends_with(suffix))
        std::fprintf(stderr, "make-sample-firmware: warning: a kind 2 file loads only as *%s\n",
                     suffix.data());
    const auto bytes = gimbal::sim::MakeSampleFirmware(*kind);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make-sample-firmware: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "make-sample-firmware: %s: write failed\n", argv[2]);
        return 1;
    }
    return 0;
}
