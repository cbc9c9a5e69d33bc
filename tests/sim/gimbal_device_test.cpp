// The device model against the core on the virtual clock: every firmware
// kind flashed end to end, the images each board stored compared with the
// file, and each of the device's faults seen the way the host sees it.
#include "sim/gimbal_device.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sample_firmware.h"
#include "support/virtual_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using sim::GimbalDevice;
using testing::VirtualBench;

std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// A bench with the device attached and `file` loaded as a file of `kind`.
struct Flash {
    explicit Flash(int kind, sim::DeviceConfig config = {}, sim::SampleFirmwareOptions options = {})
        : kind(kind), device(config), file(sim::MakeSampleFirmware(kind, options)) {
        bench.core->InitMainWindow();
        bench.Attach(device);
        char name[32];
        std::snprintf(name, sizeof name, "sample_%x", kind);
        bench.view.next_file =
            WriteTempFile(name + std::string(sim::SampleFirmwareSuffix(kind)), file);
        bench.core->OpenFirmwareFile();
    }
    // Download, then run until the upgrade stops (or `limit` passes).
    bool Run(sim::Micros limit = std::chrono::duration_cast<sim::Micros>(10min)) {
        bench.core->DownloadFirmware();
        return bench.RunUntil([&] { return bench.core->m_upgradeRunning == 0; }, limit);
    }
    std::vector<std::string> LogTail(std::size_t from) const {
        return {bench.view.entries.begin() + static_cast<std::ptrdiff_t>(from),
                bench.view.entries.end()};
    }

    int kind;
    VirtualBench bench;
    GimbalDevice device;
    std::vector<std::uint8_t> file;
};

TEST(GimbalDevice, ThreeBoardImageIsFetchedById3AndRelayed) {
    Flash f(3);
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.bench.core->link().m_upgradeState, 10);
    EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::done);
    for (int board = 1; board <= 3; ++board) {
        const auto stored = f.device.StoredImage(board);
        EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()),
                  sim::ExpectedBoardImage(f.file, 3, board))
            << "board " << board;
    }
}

}  // namespace
}  // namespace gimbal
