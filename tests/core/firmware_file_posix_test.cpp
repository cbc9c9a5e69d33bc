// Firmware files on disk that no front end may read whole or wait on: files
// larger than any firmware (judged by their last bytes, in a few KiB of
// memory) and paths that are no regular file (refused at once, with the
// system's reason).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/firmware/firmware_loader.h"
#include "tests/support/device_bench.h"
#include "tests/support/firmware_builder.h"

namespace gimbal {
namespace {

using testing::Bytes;
using testing::SessionBench;
using testing::SingleImageFile;
using testing::TempDir;
using testing::ThreeImageFile;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A file of `length` bytes that ends with `tail`; the rest is a hole.
std::string WriteSparse(const TempDir& dir, const std::string& name, std::uint64_t length,
                        const Bytes& tail) {
    const std::string path = (dir.path() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(length - tail.size()));
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
    return path;
}

Bytes Last(const Bytes& file, std::size_t n) {
    return Bytes(file.end() - static_cast<std::ptrdiff_t>(n), file.end());
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HugeCase {
    const char* name;
    std::uint64_t length;
    Bytes tail;
    LoadOutcome outcome;
    int kind;
};

TEST(FirmwareFileOnDisk, HugeFilesAreJudgedByTheirTrailerWithoutBeingRead) {
    const HugeCase cases[] = {
        // What a 2 GiB file of zeros always was: illegal, by name and trailer.
        {"zeros.bin", 2 * kGiB, Bytes(32, 0), LoadOutcome::illegal, 0},
        {"zeros.tuvo", 2 * kGiB, Bytes(32, 0), LoadOutcome::illegal, 3},
        // A sound single-image trailer on a huge image: too many packets.
        {"single.bin", 2 * kGiB, Last(SingleImageFile(100), 32), LoadOutcome::too_large, 3},
        {"images.bin", 2 * kGiB, Last(ThreeImageFile({1, 1, 1}), 32), LoadOutcome::too_large, 0x13},
        // Past 4 GiB no trailer offset fits the format's 32-bit fields.
        {"past4g.bin", 5 * kGiB, Last(ThreeImageFile({1, 1, 1}), 32), LoadOutcome::illegal, 0x13},
    };
    TempDir dir;
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteSparse(dir, c.name, c.length, c.tail);
        const long before = PeakKiB();
        const FirmwareLoadResult result = ReadFirmwareFile(path);
        EXPECT_LT(PeakKiB() - before, 8 * 1024) << "peak memory grew by more than 8 MiB";
        EXPECT_EQ(result.outcome, c.outcome);
        ASSERT_NE(result.firmware, nullptr);
        EXPECT_EQ(result.firmware->kind(), c.kind);
        EXPECT_TRUE(result.firmware->bytes().empty());
        EXPECT_FALSE(result.firmware->sendable());
        std::filesystem::remove(path);
    }
}

// A session's load reads through the same rule: a FIFO must not block its
// thread in open, and a device is never opened at all.
TEST(FirmwareFileOnDisk, SessionRefusesWhatIsNoRegularFileAtOnce) {
    TempDir dir;
    const std::string fifo = (dir.path() / "fw.tuvo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "Is a FIFO, not a regular file"},
        {"/dev/null", "Is a character device, not a regular file"},
        {dir.path().string(), "Is a directory"},
    };
    SessionBench bench;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FirmwareLoadResult result = bench.session.LoadFirmware(c.path);
        EXPECT_EQ(result.outcome, LoadOutcome::file_error);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(ReadFirmwareFile(c.path).outcome, LoadOutcome::file_error);
    }
}

}  // namespace
}  // namespace gimbal
