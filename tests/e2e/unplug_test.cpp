// The cable pulled at random moments of upgrades and calibrations: each one
// ends with the device lost, the port closed and nothing left behind. Most
// runs go on the virtual clock, where each must end within 1 s; a sample on
// real pseudo-terminals, where the words say it was the loss that ended it.
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/cli.h"
#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"
#include "tests/support/virtual_flash_bench.h"

namespace {

using namespace std::chrono_literals;
using gimbal::CalibrationOutcome;
using gimbal::UpgradeOutcome;
using gimbal::sim::Micros;
using gimbal::testing::HeldGimbal;
using gimbal::testing::TempDir;
using gimbal::testing::VirtualCalibrateBench;
using gimbal::testing::VirtualFlashBench;

constexpr Micros kReportWithin{1'000'000};

std::string Sample(TempDir& dir, int kind) {
    return dir.Write("fw" + std::string(gimbal::sim::SampleFirmwareSuffix(kind)),
                     gimbal::sim::MakeSampleFirmware(kind));
}

// Virtual time a whole upgrade of `path` takes, to draw unplug moments from.
Micros FullRun(const std::string& path) {
    VirtualFlashBench bench;
    std::ostringstream err;
    EXPECT_EQ(gimbal::testing::FlashOnVirtualClock(bench, path, err), gimbalctl::kExitOk)
        << err.str();
    return bench.ended_at;
}

TEST(Unplug, AtRandomMomentsOfUpgradesOnTheVirtualClock) {
    TempDir dir;
    const int kinds[] = {3, 2, 0x11, 0x12, 0x13};
    std::mt19937 random(20261216);
    for (int kind : kinds) {
        const std::string path = Sample(dir, kind);
        const Micros full = FullRun(path);
        std::uniform_int_distribution<long long> moment(1, full.count() - 1);
        for (int run = 0; run < 20; ++run) {
            const Micros at{moment(random)};
            SCOPED_TRACE("kind " + std::to_string(kind) + ", unplugged at " +
                         std::to_string(at.count()) + " us");
            VirtualFlashBench bench;
            bench.unplug_at = at;
            std::ostringstream err;
            const int status = gimbal::testing::FlashOnVirtualClock(bench, path, err);
            ASSERT_TRUE(bench.unplugged_at);
            EXPECT_EQ(status, gimbalctl::kExitFailed);
            EXPECT_EQ(bench.listener.Outcome(), UpgradeOutcome::device_lost);
            EXPECT_LT(bench.ended_at - *bench.unplugged_at, kReportWithin);
            EXPECT_NE(err.str().find("disconnected"), std::string::npos) << err.str();
            EXPECT_EQ(bench.listener.devices_lost, 1);
            EXPECT_FALSE(bench.bench.port().is_open());
            EXPECT_FALSE(bench.bench.session.link().is_open());
            // Nothing keeps running: no timer but the ones a closed window keeps.
            for (int id : {gimbal::TIMER_UPGRADE, gimbal::TIMER_RECEIVE, gimbal::TIMER_CONNECT,
                           gimbal::TIMER_PACKET_PAUSE})
                EXPECT_FALSE(bench.bench.timers.IsRunning(id)) << id;
        }
    }
}

TEST(Unplug, AtRandomMomentsOfCalibrationsOnTheVirtualClock) {
    const auto commands = gimbal::CalibrationCommands();
    std::mt19937 random(61216);
    std::uniform_int_distribution<std::size_t> which(0, commands.size() - 1);
    // The gimbal answers after 2 s, so most unplugs come before the reply.
    gimbal::sim::DeviceConfig config;
    config.answer_delay = Micros{2'000'000};
    std::uniform_int_distribution<long long> moment(1, 2'500'000);
    int lost = 0;
    for (int run = 0; run < 100; ++run) {
        const gimbal::CalibrationCommand& command = commands[which(random)];
        const Micros at{moment(random)};
        SCOPED_TRACE(std::string(command.name) + ", unplugged at " + std::to_string(at.count()) +
                     " us");
        VirtualCalibrateBench bench(config);
        bench.unplug_at = at;
        const gimbalctl::CommandOutcome outcome = gimbalctl::RunCalibrationCommand(bench, command);
        if (outcome.replied) {
            EXPECT_FALSE(bench.unplugged_at) << "a reply came before the unplug";
            continue;
        }
        ASSERT_TRUE(bench.unplugged_at) << "the wait lasts past the unplug";
        ++lost;
        EXPECT_LT(bench.ended_at - *bench.unplugged_at, kReportWithin);
        EXPECT_TRUE(bench.Lost());
        EXPECT_EQ(bench.listener.devices_lost, 1);
        EXPECT_FALSE(bench.bench.port().is_open());
        const bool timed =
            command.code == gimbal::CMD_INIT_GYRO ||
            (command.code == gimbal::CMD_ACC && command.parameter == gimbal::kAccCalibrate);
        if (timed) {
            ASSERT_EQ(bench.listener.calibration_failures.size(), 1u);
            EXPECT_EQ(bench.listener.calibration_failures[0].first, command.code);
            EXPECT_EQ(bench.listener.calibration_failures[0].second,
                      CalibrationOutcome::device_lost);
            EXPECT_FALSE(bench.bench.timers.IsRunning(gimbal::TIMER_CALIBRATION));
        } else {
            EXPECT_TRUE(bench.listener.calibration_failures.empty());
        }
    }
    EXPECT_GT(lost, 50) << "most unplugs come before the reply";
}

// ------------------------------------------------------ real pseudo-terminals

int CountEntries(const char* path) {
    int count = 0;
    if (DIR* dir = opendir(path)) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

// A thread that was joined leaves /proc/self/task a moment after the join
// returns: wait a little for the count to come back before calling it a leak.
int SettledCount(const char* path, int expected) {
    int count = CountEntries(path);
    for (int i = 0; i < 100 && count > expected; ++i) {
        std::this_thread::sleep_for(10ms);
        count = CountEntries(path);
    }
    return count;
}

struct InProcessRun {
    int status = -1;
    std::string err;
};

// Runs gimbalctl in this process (on a thread of its own, as the threads it
// leaves behind are counted) until it ends.
InProcessRun RunInProcess(const gimbalctl::Args& args) {
    InProcessRun run;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    std::thread tool([&] {
        gimbalctl::Io io{out, err, in};
        run.status = gimbalctl::Main(args, io);
    });
    tool.join();
    run.err = err.str();
    return run;
}

TEST(Unplug, ASampleOnRealPseudoTerminals) {
    TempDir dir;
    const std::string path = Sample(dir, 3);
    std::mt19937 random(1216);
    // Host bytes before the cable goes: within the handshake and the transfer
    // of the sample's packets.
    std::uniform_int_distribution<std::uint64_t> flash_bytes(10, 4000);
    // Sanitizer runtimes start their own helper thread with the first thread
    // a program makes; let that happen before any baseline is taken.
    std::thread([] {}).join();
    for (int run = 0; run < 6; ++run) {
        const bool flash = run % 2 == 0;
        gimbal::sim::SimulationOptions options;
        options.hangup_after = flash ? flash_bytes(random) : 3;
        SCOPED_TRACE((flash ? "flash, hang-up after " : "calibrate, hang-up after ") +
                     std::to_string(*options.hangup_after) + " bytes");
        const int fds = CountEntries("/proc/self/fd");
        const int threads = CountEntries("/proc/self/task");
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();

        InProcessRun result;
        {
            HeldGimbal gimbal(options);
            const gimbalctl::Args args =
                flash ? gimbalctl::Args{"flash", "--port", gimbal.path(), "--pace", "0", path}
                      : gimbalctl::Args{"calibrate", "--port", gimbal.path(), "read-version"};
            result = RunInProcess(args);
        }

        // Ended by the loss itself, as its words say, not by a time-out.
        EXPECT_EQ(result.status, gimbalctl::kExitFailed) << result.err;
        EXPECT_NE(result.err.find(flash ? "disconnected" : "went away"), std::string::npos)
            << result.err;
        // Counted with the simulated gimbal gone too: it leaves nothing either.
        EXPECT_EQ(CountEntries("/proc/self/fd"), fds) << "a descriptor left behind";
        EXPECT_EQ(SettledCount("/proc/self/task", threads), threads) << "a thread left behind";
        // The wait is blocking: the process used a fraction of the time it took.
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto cpu_us = [](const rusage& r) {
            return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1'000'000LL + r.ru_utime.tv_usec +
                   r.ru_stime.tv_usec;
        };
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_LT(cpu_us(after) - cpu_us(before), wall.count() / 2 + 50'000) << "spinning";
    }
}

}  // namespace
