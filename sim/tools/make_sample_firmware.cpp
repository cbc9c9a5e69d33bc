// make-sample-firmware [--versions HW,FW] KIND PATH: writes a synthetic
// firmware file of KIND (2, 3, 0x11, 0x12 or 0x13) to PATH, for trying the
// tool without anybody's firmware. PATH should end as the kind needs (.tuvo
// for 2 and 3). --versions puts other versions in its trailer (1.005,2.010 by
// default), so files for several hardware versions can be made; the image
// bytes follow the versions too, so two such files differ.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "sim/sample_firmware.h"

namespace {

constexpr const char* kUsage =
    "usage: make-sample-firmware [--versions HW,FW] KIND PATH   (KIND: 2, 3, 0x11, 0x12, 0x13;\n"
    "       HW,FW such as 1.004,2.020)\n";

// "1.004" -> whole 1, thousandths 4; each part 0..255.
bool ParseVersion(std::string_view text, std::uint8_t& whole, std::uint8_t& thousandths) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0 || text.size() != point + 4) return false;
    unsigned values[2] = {0, 0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        unsigned& value = values[i < point ? 0 : 1];
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 255) return false;
    }
    whole = static_cast<std::uint8_t>(values[0]);
    thousandths = static_cast<std::uint8_t>(values[1]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gimbal::sim::SampleFirmwareOptions options;
    int first = 1;
    if (argc == 5 && std::string_view(argv[1]) == "--versions") {
        const std::string_view versions = argv[2];
        const std::size_t comma = versions.find(',');
        if (comma == std::string_view::npos ||
            !ParseVersion(versions.substr(0, comma), options.version[0], options.version[1]) ||
            !ParseVersion(versions.substr(comma + 1), options.version[2], options.version[3])) {
            std::fprintf(stderr,
                         "make-sample-firmware: expected HW,FW such as 1.004,2.020, not "
                         "'%s'\n",
                         argv[2]);
            return 2;
        }
        options.seed = 1u + options.version[0] * 1000u + options.version[1] +
                       options.version[2] * 100000u + options.version[3] * 7u;
        first = 3;
    } else if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto kind = gimbal::sim::ParseSampleKind(argv[first]);
    if (!kind) {
        std::fprintf(stderr, "make-sample-firmware: unknown kind '%s' (2, 3, 0x11, 0x12, 0x13)\n",
                     argv[first]);
        return 2;
    }
    const char* path_text = argv[first + 1];
    const std::string_view path = path_text;
    const std::string_view suffix = gimbal::sim::SampleFirmwareSuffix(*kind);
    if (*kind == 2 && !path.ends_with(suffix))
        std::fprintf(stderr, "make-sample-firmware: warning: a kind 2 file loads only as *%s\n",
                     suffix.data());
    const auto bytes = gimbal::sim::MakeSampleFirmware(*kind, options);
    std::FILE* out = std::fopen(path_text, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make-sample-firmware: %s: %s\n", path_text, std::strerror(errno));
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "make-sample-firmware: %s: write failed\n", path_text);
        return 1;
    }
    return 0;
}
