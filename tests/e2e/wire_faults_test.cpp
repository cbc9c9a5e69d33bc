// `gimbalctl flash` against a simulated gimbal whose line misbehaves: junk
// between frames, damaged frames either way, heavy byte corruption, a device
// that stalls and a cable pulled mid-transfer. The upgrade either completes
// with the boards holding the file's images, or ends with a clear log line
// and a non-zero exit status; a stall is waited out asleep.
#include <chrono>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Bytes;
using gimbal::testing::Gimbalctl;
using gimbal::testing::HeldGimbal;
using gimbal::testing::Lines;
using gimbal::testing::ProcessRun;
using gimbal::testing::SampleFile;
using gimbal::testing::TempDir;
using Direction = gimbal::sim::SimulationOptions::Direction;

const std::string kComplete = "-----Firmware upgrade Complete -----";
const std::string kTimeout = "Connection timeout,please try again!";

// The ceiling of a wait for the wire: it only ends a hung test.
constexpr auto kHung = 60s;

// The line flash prints last apart from the time stamp that follows success.
std::string LastLogLine(const ProcessRun& run) {
    std::vector<std::string> lines = Lines(run.out);
    if (run.status == 0 && !lines.empty()) lines.pop_back();
    return lines.empty() ? std::string() : lines.back();
}

// Samples of a few dozen packets, so a share of damaged frames is more than
// a frame or two and every kind of frame gets its share.
Bytes LargerSample(int kind) {
    gimbal::sim::SampleFirmwareOptions options;
    options.image_size = 30 * 1056 + 300;
    options.board_size[0] = 12 * 1056 + 17;
    options.board_size[1] = 10 * 1056;
    options.board_size[2] = 11 * 1056 + 500;
    return gimbal::sim::MakeSampleFirmware(kind, options);
}

std::string WriteSample(const TempDir& dir, const Bytes& file, int kind) {
    return dir.Write("sample" + std::string(gimbal::sim::SampleFirmwareSuffix(kind)), file);
}

ProcessRun Flash(const TempDir& dir, const HeldGimbal& gimbal, const std::string& file) {
    return Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--pace", "0", file});
}

// How many of the three boards hold something other than what `file` puts there.
int DifferingImages(HeldGimbal& gimbal, const Bytes& file, int kind) {
    int differing = 0;
    for (int board = 1; board <= 3; ++board)
        if (gimbal.Stored(board) != gimbal::sim::ExpectedBoardImage(file, kind, board)) ++differing;
    return differing;
}

struct RecoverableFault {
    const char* name;
    int kind;
    bool noise;
    double damaged_frames;
    Direction direction;
};

void PrintTo(const RecoverableFault& fault, std::ostream* out) {
    *out << fault.name;
}

// Each case is its own test, so a parallel test run spreads them.
class RecoverableFaults : public ::testing::TestWithParam<RecoverableFault> {};

TEST_P(RecoverableFaults, StillStoreTheFile) {
    const RecoverableFault& c = GetParam();
    gimbal::sim::SimulationOptions options;
    options.noise = c.noise;
    options.corrupt_frame_rate = c.damaged_frames;
    options.fault_direction = c.direction;
    options.seed = 2;  // damages frames of every kind early on
    HeldGimbal gimbal(options);
    TempDir dir;
    const Bytes file = LargerSample(c.kind);
    const ProcessRun run = Flash(dir, gimbal, WriteSample(dir, file, c.kind));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(LastLogLine(run), kComplete) << run.out;
    EXPECT_EQ(DifferingImages(gimbal, file, c.kind), 0);

    // The fault really happened, and the gimbal asked again for what it lost.
    const gimbal::sim::WireCounters wire = gimbal.gimbal().wire().counters();
    int rerequests = 0;
    gimbal.gimbal().WithDevice(
        [&](gimbal::sim::GimbalDevice& device) { rerequests = device.rerequests(); });
    if (c.noise) {
        EXPECT_GT(wire.noise, 0u);
    } else {
        EXPECT_GT(wire.corrupted, 0u);
        EXPECT_GT(rerequests, 0);
    }
}

// A tenth of the frames arrive with one damaged byte, which the 8-bit sum
// always catches.
INSTANTIATE_TEST_SUITE_P(
    WireFaults, RecoverableFaults,
    ::testing::Values(
        RecoverableFault{"NoiseBetweenFrames", 0x13, true, 0.0, Direction::both},
        RecoverableFault{"DamagedFramesToTheGimbal", 0x13, false, 0.10, Direction::to_device},
        RecoverableFault{"DamagedFramesToTheHost", 0x13, false, 0.10, Direction::to_host},
        // The gimbal relays a single image's progress with 0xE5.
        RecoverableFault{"DamagedFramesToTheHostSingleImage", 3, false, 0.10, Direction::to_host}),
    [](const ::testing::TestParamInfo<RecoverableFault>& param_info) {
        return param_info.param.name;
    });

// One byte in a thousand damaged both ways: frames with two damaged bytes can
// pass the 8-bit sum, so a run may report success over a wrong image. The
// runs go side by side; each ends (the watchdog bounds a run that stalls),
// and the images that completed runs stored wrong are counted and reported.
TEST(WireFaults, HeavyCorruptionEndsCleanlyAndIsCounted) {
    constexpr int kKind = 0x13;
    constexpr int kRuns = 8;
    struct Outcome {
        ProcessRun run;
        int differing = 0;
    };
    const Bytes file = LargerSample(kKind);
    std::vector<std::future<Outcome>> runs;
    for (int seed = 1; seed <= kRuns; ++seed) {
        runs.push_back(std::async(std::launch::async, [seed, &file] {
            gimbal::sim::SimulationOptions options;
            options.corrupt_rate = 0.001;
            options.seed = static_cast<std::uint64_t>(seed);
            HeldGimbal gimbal(options);
            TempDir dir;
            Outcome outcome;
            outcome.run = Flash(dir, gimbal, WriteSample(dir, file, kKind));
            outcome.differing = DifferingImages(gimbal, file, kKind);
            return outcome;
        }));
    }
    const std::set<std::string> failure_lines = {
        kTimeout,
        "        ID1 flash Wipe_Fail, Please upgrade again!",
        "        ID2 flash Wipe_Fail, Please upgrade again!",
        "        ID3 flash Wipe_Fail, Please upgrade again!",
    };
    int completed = 0;
    int differing = 0;  // among the runs that reported success
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const Outcome outcome = runs[static_cast<std::size_t>(i)].get();
        const ProcessRun& run = outcome.run;
        if (run.status == 0) {
            ++completed;
            differing += outcome.differing;
            EXPECT_EQ(LastLogLine(run), kComplete) << run.out;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(failure_lines.count(LastLogLine(run)), 1u) << run.out << run.err;
        }
        std::cout << "seed " << i + 1 << ": exit " << run.status << " after "
                  << std::chrono::duration<double>(run.wall).count() << " s, " << outcome.differing
                  << " image(s) differ, last line \"" << LastLogLine(run) << "\"" << std::endl;
    }
    const std::string figure = std::to_string(kRuns) + " runs, " + std::to_string(completed) +
                               " completed, " + std::to_string(differing) + " of " +
                               std::to_string(3 * completed) +
                               " images stored by completed runs differ from the file";
    ::testing::Test::RecordProperty("heavy_corruption", figure);
    std::cout << "heavy corruption: " << figure << std::endl;
}

// About three of the ID3 image's packets in, so the transfer is under way.
constexpr std::uint64_t kMidTransfer = 3500;

// A gimbal gone quiet mid-transfer: the tool waits without spinning, and a
// cable pulled during the wait ends it. The watchdog that ends a stall left
// alone is timed on the virtual clock (FlashExitStatus, GimbalDevice), not
// here in 21 s of real time.
TEST(WireFaults, StallMidTransferIsWaitedOutAsleep) {
    gimbal::sim::SimulationOptions options;
    options.stall_after = kMidTransfer;
    options.stall = 600s;
    HeldGimbal gimbal(options);
    TempDir dir;
    const std::string file = SampleFile(dir, 0x13);
    auto flash = std::async(std::launch::async, [&] { return Flash(dir, gimbal, file); });
    // The stall begins with the host's byte kMidTransfer.
    const auto ceiling = std::chrono::steady_clock::now() + kHung;
    while (gimbal.gimbal().wire().counters().from_host < kMidTransfer &&
           std::chrono::steady_clock::now() < ceiling)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(gimbal.gimbal().wire().counters().from_host, kMidTransfer);
    // A window of the wait: a loop that polls without blocking burns it all.
    constexpr auto kWindow = 3s;
    std::this_thread::sleep_for(kWindow);
    gimbal.gimbal().wire().HangUp();
    const ProcessRun run = flash.get();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(LastLogLine(run), "The gimbal was disconnected; the serial port is closed.")
        << run.out;
    EXPECT_EQ(run.out.find(kComplete), std::string::npos);
    EXPECT_LT(run.cpu, kWindow / 3)
        << "over " << std::chrono::duration<double>(run.wall).count() << " s";
    std::cout << "wall " << std::chrono::duration<double>(run.wall).count() << " s, cpu "
              << std::chrono::duration<double>(run.cpu).count() << " s" << std::endl;
}

// A cable pulled mid-transfer ends the upgrade at once, not by the watchdog.
TEST(WireFaults, HangUpMidTransferEndsTheUpgradeAtOnce) {
    gimbal::sim::SimulationOptions options;
    options.hangup_after = kMidTransfer;
    HeldGimbal gimbal(options);
    TempDir dir;
    const ProcessRun run = Flash(dir, gimbal, SampleFile(dir, 0x13));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(LastLogLine(run), "The gimbal was disconnected; the serial port is closed.")
        << run.out;
    // With the port's own account: which device, and the system's error.
    EXPECT_NE(run.err.find("gimbalctl: the gimbal was disconnected during the upgrade: " +
                           gimbal.path() + ": the device went away"),
              std::string::npos)
        << run.err;
    // The loss itself ended the run, as the log line says, not the watchdog.
    std::cout << "wall " << std::chrono::duration<double>(run.wall).count() << " s" << std::endl;
}

}  // namespace
