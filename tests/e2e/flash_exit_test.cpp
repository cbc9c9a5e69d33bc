// gimbalctl flash's logic on the virtual clock: every way an upgrade can end
// becomes its exit status and its reason on standard error, decided from the
// result alone.
#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/outcome_table.h"
#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/recording_listener.h"
#include "tests/support/virtual_flash_bench.h"

namespace gimbalctl {
namespace {

using namespace std::chrono_literals;
using gimbal::UpgradeOutcome;
using gimbal::sim::Micros;
using gimbal::testing::Bytes;
using gimbal::testing::FlashOnVirtualClock;
using gimbal::testing::TempDir;
using gimbal::testing::VirtualFlashBench;

// Every outcome has its row in the one table: the documented exit status and,
// for the outcomes a report meets, its `result` and the `exit` it carries.
TEST(FlashExitStatus, EveryOutcomeHasItsStatusAndReportResult) {
    // One expected row per outcome. A null result means that the report columns of the row are not
    // looked at.
    struct Case {
        UpgradeOutcome outcome;
        int status;
        const char* result;  // null: a run never reports it
    };
    // Several outcomes share a result name: no_answer, watchdog and write_failed all report
    // "timeout". The outcome therefore cannot be worked out from a report line alone.
    const Case cases[] = {
        {UpgradeOutcome::complete, 0, "complete"},
        {UpgradeOutcome::refused, 1, "refused"},
        {UpgradeOutcome::no_answer, 1, "timeout"},
        {UpgradeOutcome::watchdog, 1, "timeout"},
        {UpgradeOutcome::erase_failure, 1, "erase-failure"},
        {UpgradeOutcome::device_lost, 1, "device-lost"},
        {UpgradeOutcome::write_failed, 1, "timeout"},
        {UpgradeOutcome::no_progress, 1, "no-progress"},
        {UpgradeOutcome::no_file, 3, nullptr},
        {UpgradeOutcome::file_unreadable, 3, nullptr},
        {UpgradeOutcome::illegal_file, 3, nullptr},
        {UpgradeOutcome::too_many_packets, 3, nullptr},
        {UpgradeOutcome::port_failed, 4, "open-failed"},
    };
    for (const Case& c : cases) {
        const OutcomeRow& row = RowOf(c.outcome);
        SCOPED_TRACE(std::string(row.name));
        // Compares the key stored in the row with the one asked for, which fails if the lookup
        // hands back some other outcome's row.
        EXPECT_EQ(row.outcome, c.outcome) << "a row of its own";
        EXPECT_EQ(row.exit_status, c.status);
        // Only the outcome is set, so DescribeResult has to produce a reason for each failure even
        // when the other details keep their defaults. Just the complete outcome may give an empty
        // text.
        gimbal::UpgradeResult result;
        result.outcome = c.outcome;
        EXPECT_EQ(DescribeResult(result).empty(), c.outcome == UpgradeOutcome::complete);
        if (c.result == nullptr) continue;
        EXPECT_EQ(ResultName(row.result), c.result);
        // Both the row and its result are held to the same status, so the `exit` in a report
        // agrees with what the process returns. Outcomes that share a result must therefore share
        // a status too.
        EXPECT_EQ(ResultExitStatus(row.result), c.status);
    }
    using gimbal::UpgradeState;
    // The same own-row check for the upgrade states.
    for (const UpgradeState state :
         {UpgradeState::idle, UpgradeState::handshake, UpgradeState::transfer, UpgradeState::relay,
          UpgradeState::failed, UpgradeState::complete})
        EXPECT_EQ(RowOf(state).state, state) << RowOf(state).name;
}

// One run on the virtual clock. The config is fixed when the bench is constructed, while prepare
// changes the finished bench just before the run; either may be left empty.
struct FlashCase {
    const char* label;
    gimbal::sim::DeviceConfig config;
    std::function<void(VirtualFlashBench&)> prepare;
    // The file flashed: a sample of kind 3 unless set.
    std::function<std::string(TempDir&)> file;
    // Compared with what the listener received, except when the status is kExitBadFile: no run
    // starts then, so the listener must have nothing.
    UpgradeOutcome outcome;
    int status;
    // Part of standard error; null: nothing there, the core's message box
    // (a terminal prints it) said why.
    const char* reason;
};

// Lets a table row name just the setting that differs from the defaults. The function must not be
// empty, because it is called without a test.
gimbal::sim::DeviceConfig Config(const std::function<void(gimbal::sim::DeviceConfig&)>& change) {
    gimbal::sim::DeviceConfig config;
    change(config);
    return config;
}

// The default size is 4 * 1056 + 9 = 4233 bytes, no multiple of 1056, so an ordinary run ends with
// a short piece. The file is always called "fw" plus the kind's suffix, so two samples of one kind
// in the same folder would share a path.
std::string Sample(TempDir& dir, int kind, std::uint32_t image_size = 4 * 1056 + 9) {
    gimbal::sim::SampleFirmwareOptions options;
    options.image_size = image_size;
    return dir.Write("fw" + std::string(gimbal::sim::SampleFirmwareSuffix(kind)),
                     gimbal::sim::MakeSampleFirmware(kind, options));
}

TEST(FlashExitStatus, EachResultOnTheVirtualClock) {
    const FlashCase cases[] = {
        // A real-size file at the default pace: the pause holds the watchdog's
        // ticks, so 150 packets and the relay finish well inside it.
        {"complete",
         {},
         {},
         [](TempDir& d) { return Sample(d, 3, 150 * 1056 + 7); },
         UpgradeOutcome::complete,
         kExitOk,
         nullptr},
        {"refused",
         Config([](auto& c) { c.start_reply = 2; }),
         {},
         {},
         UpgradeOutcome::refused,
         kExitFailed,
         "refused the upgrade (answer 2)"},
        {"no answer",
         Config([](auto& c) { c.silent = true; }),
         {},
         {},
         UpgradeOutcome::no_answer,
         kExitFailed,
         "did not answer the start command within 5 s"},
        {"watchdog",
         Config([](auto& c) { c.stall_before_step = 1; }),
         {},
         {},
         UpgradeOutcome::watchdog,
         kExitFailed,
         "no progress for 21 s during"},
        {"erase failure",
         Config([](auto& c) { c.erase_fail_board = 2; }),
         {},
         [](TempDir& d) { return Sample(d, 0x13); },
         UpgradeOutcome::erase_failure,
         kExitFailed,
         "board ID2 could not erase its flash"},
        {"device lost",
         {},
         [](VirtualFlashBench& b) { b.unplug_at = Micros{500'000}; },
         {},
         UpgradeOutcome::device_lost,
         kExitFailed,
         "the gimbal was disconnected"},
        {"write failed",
         {},
         [](VirtualFlashBench& b) { b.bench.port().write_limit = 500; },
         {},
         UpgradeOutcome::write_failed,
         kExitFailed,
         "only 500 of 1067 bytes could be written"},
        {"port failed",
         {},
         [](VirtualFlashBench& b) { b.bench.port().refuse = {"/dev/ttyUSB0"}; },
         {},
         UpgradeOutcome::port_failed,
         kExitPortError,
         nullptr},
        {"illegal file",
         {},
         {},
         [](TempDir& d) {
             // Legal until the last byte is dropped in the next line.
             Bytes bad = gimbal::sim::MakeSampleFirmware(3);
             return d.Write("bad.bin", Bytes(bad.begin(), bad.end() - 1));
         },
         UpgradeOutcome::illegal_file,
         kExitBadFile,
         "not a firmware file"},
        {"file unreadable",
         {},
         {},
         [](TempDir& d) { return (d.path() / "missing.bin").string(); },
         UpgradeOutcome::file_unreadable,
         kExitBadFile,
         nullptr},
        {"too many packets",
         {},
         {},
         [](TempDir& d) {
             // 256 * 1056 = 270336 bytes make 256 packets, one more than the 255 allowed, so this
             // is the smallest whole-packet file that is refused.
             return d.Write("big.tuvo", gimbal::testing::SingleImageFile(256 * 1056));
         },
         UpgradeOutcome::too_many_packets,
         kExitBadFile,
         "more than 255 packets"},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // A new bench for each case, so a fault set by one cannot reach the next. The waits of 5 s
        // and 21 s pass on the virtual clock and take no such time in reality.
        VirtualFlashBench bench(c.config);
        // Must come before the flash: it plants the conditions, such as an unplug at 500,000
        // microseconds or a refused port, that the run is to meet.
        if (c.prepare) c.prepare(bench);
        // An empty file function means a sample of kind 3. The erase failure case sets its own, of
        // kind 0x13.
        const std::string path = c.file ? c.file(dir) : Sample(dir, 3);
        std::ostringstream err;
        const int status = FlashOnVirtualClock(bench, path, err);
        EXPECT_EQ(status, c.status) << err.str();
        // A file that cannot be sent never starts a run: its result is the load's.
        if (status == kExitBadFile)
            EXPECT_TRUE(bench.listener.results.empty());
        else
            EXPECT_EQ(bench.listener.Outcome(), c.outcome);
        // A null reason demands an empty stream here, in contrast to the table in flash_cli_test,
        // where null leaves standard error unchecked.
        if (c.reason == nullptr || c.status == kExitOk)
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        if (c.outcome == UpgradeOutcome::device_lost) {
            // unplugged_at is empty if the run ended before the planned moment, so it is tested
            // before being dereferenced.
            ASSERT_TRUE(bench.unplugged_at) << "unplugged while running";
            // The loss has to end the run within one second, 1,000,000 microseconds. That is far
            // below the 21 s of the watchdog, so a run that merely timed out would fail here.
            EXPECT_LT(bench.ended_at - *bench.unplugged_at, Micros{1'000'000});
        }
    }
}

}  // namespace
}  // namespace gimbalctl
