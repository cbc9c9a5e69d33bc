// The upgrade procedure on the virtual clock, with the gimbal's side played
// by the test frame by frame: the start command, every packet against the
// file, the progress the session tells, its log lines, and each way an
// upgrade stops.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/firmware/firmware_loader.h"
#include "core/link/frame.h"
#include "tests/support/device_bench.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/recording_listener.h"
#include "tests/support/upgrade_gimbal.h"
#include "tests/support/utc_time_zone.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::kErase;
using testing::kReport;
using testing::kRequest;
using testing::kStart;
using testing::PacketPayload;
using testing::Payload;
using testing::SessionBench;
using testing::SingleImageFile;
using testing::TempDir;
using testing::ThreeImageFile;

// These texts are compared with the session's log character for character, padding, newlines and
// full-width marks included, so a change of wording in the session has to be repeated here. The
// numbers come from the builder's default version bytes 1, 5, 2, 10: 1 and 5 print as 1.005, 2 and
// 10 as 2.010, the second byte of each pair padded to three digits.
constexpr const char* kVersions = "\nHardware Ver.:1.005   \nFirmware Ver.:2.010";
constexpr const char* kStarted = "\nStart download firmware……";
constexpr const char* kId1Done = "-----ID1 Upgrade successfully！-----";
constexpr const char* kId2Done = "-----ID2 Upgrade successfully！-----";
constexpr const char* kId3Done = "-----ID3 Upgrade successfully！-----";
constexpr const char* kComplete = "-----Firmware upgrade Complete -----";
constexpr const char* kTimeout = "Connection timeout,please try again!";
constexpr const char* kGone = "The gimbal was disconnected; the serial port is closed.";
constexpr const char* kStamp = "2016-05-01 09:03:07";  // the bench's clock, in UTC

// Fixture with one session on a bench, a listener that records what the session tells, and the
// test in the gimbal's place. The order of the fields matters: listener stands before bench
// because the session is given its address, so the bench is destroyed first, and gimbal comes
// after the bench it is built from.
class Upgrade : public ::testing::Test {
  protected:
    // The stamp logged at the end of a run is compared as text, so the time zone is fixed before
    // the first test of the suite runs.
    static void SetUpTestSuite() { testing::UseUtcTimeZone(); }
    // The options reach the bench when it is built; a derived fixture passes its own, as
    // UnpacedUpgrade does to set the packet pause to zero.
    explicit Upgrade(DeviceOptions options = {}) : bench(std::move(options)) {
        bench.session.AddListener(&listener);
    }

    DeviceSession& session() { return bench.session; }
    // Loads `file` under `name`; Download sends the file loaded last.
    FirmwareLoadResult Load(const Bytes& file, const std::string& name = "fw.bin") {
        // The bytes are kept because the packet checks cut the expected payload out of file_ by
        // offset. A test that loads two files therefore compares with the second.
        file_ = file;
        path_ = dir.Write(name, file);
        return session().LoadFirmware(path_);
    }
    // Download, then the first tick (the first start command).
    void Download() {
        // Results are emptied first, so that Outcome() afterwards speaks of this run and not of
        // one before it in the same test.
        listener.results.clear();
        session().Download(path_);
        // The version line and the start line are dropped here, so a test's expected log holds
        // just what follows the start. Tests about those two lines call session().Download
        // directly.
        listener.log.clear();
        // One tick is 50 ms, and the start command goes out on the first tick, not inside Download
        // itself.
        bench.Advance(50ms);
    }
    // Sends one frame as the gimbal and lets the clock run. The default wait of 200 ms outlasts
    // the 150 ms pause that follows a served packet, so the next frame sent is read at once. Tests
    // that count ticks or milliseconds pass a shorter wait.
    void Gimbal(int board, std::uint8_t code, int argument,
                std::chrono::milliseconds wait = 200ms) {
        gimbal.Send(board, code, argument, wait);
    }
    // Gives the payload of the packet sent in answer, or empty bytes when the session answers
    // nothing; tests check a refused request by comparing with Bytes{}.
    Bytes Request(int board, int index) { return gimbal.Request(board, index); }
    int StartCommands() const { return gimbal.StartCommands(); }
    bool Running() const { return bench.session.upgrade().running(); }
    // The state as a number, as the tests below compare it: 1 is the handshake, 2 the transfer, 3
    // the relay, 9 a run that was stopped by a refusal, a missing answer or an erase failure, and
    // 10 a completed one. A watchdog stop keeps the number it had.
    int State() const { return static_cast<int>(bench.session.upgrade().state()); }
    bool PortOpen() const { return bench.session.is_open(); }
    // Progress positions told since MarkProgress.
    std::vector<int> Progress() const {
        // The mark is an index into listener.progress, so it holds good only while that vector
        // grows; clearing the vector after MarkProgress would leave the mark past its end and the
        // result empty.
        std::vector<int> positions;
        for (std::size_t i = progress_mark_; i < listener.progress.size(); ++i)
            positions.push_back(listener.progress[i].position);
        return positions;
    }
    void MarkProgress() { progress_mark_ = listener.progress.size(); }

    TempDir dir;
    testing::RecordingListener listener;
    SessionBench bench;
    testing::UpgradeGimbal gimbal{bench};
    Bytes file_;
    std::string path_;
    std::size_t progress_mark_ = 0;
};

// ---------------------------------------------------------------- start

TEST_F(Upgrade, StartCommandFrameIsByteExact) {
    // 2113 bytes are two full packets of 1056 and one byte more, so the packet count at the end of
    // the payload is 3. The frame's length byte 0x0C is 12, the 8 payload bytes plus 4.
    Load(SingleImageFile(2113), "fw.tuvo");
    Download();
    ASSERT_EQ(bench.port().written.size(), 1u);
    EXPECT_EQ(bench.port().written[0], (Bytes{0xAA, 0x55, 0x0C, 0x00, 0x00, 0xE0, 0x03, 0x01, 0x05,
                                              0x02, 0x0A, 0x03, 0x04, 0xFF}));
    // The first command went out at 50 ms and the next is due five ticks later, at 300 ms.
    // Stopping at 299 ms and then at 300 ms pins the interval from both sides.
    bench.Advance(249ms);
    EXPECT_EQ(StartCommands(), 1);
    bench.Advance(1ms);
    EXPECT_EQ(StartCommands(), 2) << "every fifth tick";
}
TEST_F(Upgrade, StartCommandPayloadOfEachKind) {
    struct Case {
        Bytes file;
        const char* name;
        Bytes payload;
    };
    // A single-image payload holds the kind, the four version bytes and the packet count. A
    // three-image payload holds 0x10 plus the selector, the ID2 size with the low byte first, and
    // one packet count for each board. For sizes 2113, 0x0420 and 1 that gives 0x11, then 20 04 00
    // 00, then 3, 1, 1. Counts round up: 3 * 1056 + 500 bytes are 4 packets, and an empty image is
    // 0.
    const Case cases[] = {
        {SingleImageFile(0, {.version = {0xFF, 0, 1, 0xF6}}),
         "a.tuvo",
         {0, 0xE0, 3, 0xFF, 0, 1, 0xF6, 0}},
        {SingleImageFile(1056 * 7, {.tag = 0x12}), "a.tuvo", {0, 0xE0, 2, 1, 5, 2, 10, 7}},
        {SingleImageFile(255 * 1056), "a.bin", {0, 0xE0, 3, 1, 5, 2, 10, 255}},
        // The four bytes at trailer offset 12 are the ID2 size here.
        {ThreeImageFile({2113, 0x0420, 1}, {.selector = 1}),
         "a.bin",
         {0, 0xE0, 0x11, 0x20, 0x04, 0, 0, 3, 1, 1}},
        {ThreeImageFile({1, 0, 3 * 1056 + 500}, {.selector = 2}),
         "a.bin",
         {0, 0xE0, 0x12, 0, 0, 0, 0, 1, 0, 4}},
        {ThreeImageFile({5, 6, 7}), "a.bin", {0, 0xE0, 0x13, 6, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.payload));
        // The bench is shared by the cases, so the frames of the case before are removed to make
        // written[0] this run's first start command.
        bench.port().written.clear();
        Load(c.file, c.name);
        Download();
        ASSERT_EQ(bench.port().written.size(), 1u);
        EXPECT_EQ(Payload(bench.port().written[0]), c.payload);
        Gimbal(0, kStart, 1);  // refuse, to end this run
        ASSERT_FALSE(Running());
    }
}

TEST_F(Upgrade, DownloadNeedsAFileThatLoadsAndFits) {
    // An empty path is turned down before the port is touched, which the open count of 0 shows;
    // the user still gets a result with its own outcome.
    session().Download("");
    EXPECT_EQ(bench.port().open_count, 0);
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::no_file);

    // Tag 0x12 is accepted under a .tuvo name elsewhere in these tests, while here it stands in a
    // .bin file. The results are cleared after the load, so the outcome checked is the one
    // Download gives.
    Load(SingleImageFile(10, {.tag = 0x12}), "a.bin");  // illegal
    listener.results.clear();
    session().Download(path_);
    EXPECT_EQ(bench.port().open_count, 0);
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::illegal_file) << "the file read again";

    // 256 * 1056 bytes make 256 packets, one more than the 255 that the start command's single
    // count byte can hold. The file itself loads, so its version line is logged before the upgrade
    // is turned down, and the port stays unopened.
    Load(SingleImageFile(256 * 1056), "a.bin");  // too large for a one-byte index
    listener.log.clear();
    listener.results.clear();
    session().Download(path_);
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::too_many_packets);
    ASSERT_EQ(listener.log.size(), 2u) << "the version line and the refusal";
    EXPECT_EQ(listener.log[1].find("\nError：\n        The firmware file is too large"), 0u);
    EXPECT_EQ(bench.port().open_count, 0);
    EXPECT_FALSE(Running());
}

TEST_F(Upgrade, DownloadReloadsAndReopensThePort) {
    Load(SingleImageFile(100));
    // This open counts as the first, and the one inside Download as the second.
    session().Open(SessionBench::kPortName);
    ASSERT_TRUE(PortOpen());
    listener.log.clear();
    session().Download(path_);
    EXPECT_EQ(bench.port().open_count, 2) << "an open port is closed and opened again";
    EXPECT_EQ(listener.log, (std::vector<std::string>{kVersions, kStarted}));
    EXPECT_TRUE(bench.timers.IsRunning(TIMER_UPGRADE));
    EXPECT_TRUE(bench.timers.IsRunning(TIMER_CONNECT));
    // No tick has run yet, so the handshake state and both timers are set by Download itself,
    // before the first start command is written.
    EXPECT_EQ(State(), 1);
}

// A second Download, or an upgrade of the file loaded, while an upgrade runs
// is refused with a log line and leaves the run as it was: same file, same
// port, same timers. Once the run ends, both work again.
TEST_F(Upgrade, DownloadIsRefusedWhileAnUpgradeRuns) {
    Load(SingleImageFile(2113), "fw.tuvo");
    Download();
    Gimbal(0, kStart, 0xFF);
    ASSERT_EQ(Request(3, 0), PacketPayload(3, 0, file_, 0, 1056));
    // Taken before the refused calls, so that the loop can show neither of them replaced the
    // firmware, changed its path or reopened the port.
    const auto firmware = session().firmware();
    const std::string loaded_path = session().firmware_path();
    const int opens = bench.port().open_count;
    const std::string other = dir.Write("other.tuvo", SingleImageFile(5000));
    // Emptied so that an empty list after each call proves that the refusal gives no result; a
    // result here would tell listeners that the running upgrade had ended.
    listener.results.clear();

    const struct {
        const char* what;
        std::function<void()> act;
    } asks[] = {
        {"Download of another file", [&] { session().Download(other); }},
        {"an upgrade of the file loaded", [&] { session().Upgrade(); }},
    };
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.what);
        // Each call has to leave exactly one refusal line, so the line of the call before must not
        // remain.
        listener.log.clear();
        ask.act();
        EXPECT_EQ(listener.log, std::vector<std::string>{
                                    "An upgrade is running: Download is refused until it ends."});
        EXPECT_TRUE(Running());
        EXPECT_EQ(State(), 2) << "still in the transfer";
        EXPECT_EQ(session().firmware(), firmware);
        EXPECT_EQ(session().firmware_path(), loaded_path);
        EXPECT_EQ(bench.port().open_count, opens) << "the port is not reopened";
        EXPECT_TRUE(PortOpen());
        EXPECT_TRUE(bench.timers.IsRunning(TIMER_UPGRADE));
        EXPECT_TRUE(listener.results.empty()) << "no result ends the running upgrade";
    }

    // The run goes on from where it was, to its end.
    EXPECT_EQ(Request(3, 1), PacketPayload(3, 1, file_, 1056, 1056));
    EXPECT_EQ(Request(3, 2), PacketPayload(3, 2, file_, 2112, 1));
    // Index 3 equals the packet count, so this request is answered with the end packet and takes
    // the run from the transfer to the relay. Without it the reports that follow would not count.
    Request(3, 3);
    // A relaying board reports indexes 0 to P, which is P + 1 reports, four here. Board 2 has to
    // finish before board 1, and board 1's last report completes the run.
    for (int i = 0; i <= 3; ++i) Gimbal(2, kReport, i);
    for (int i = 0; i <= 3; ++i) Gimbal(1, kReport, i);
    ASSERT_EQ(listener.Outcome(), UpgradeOutcome::complete);

    listener.log.clear();
    session().Download(other);
    EXPECT_EQ(listener.log, (std::vector<std::string>{kVersions, kStarted}));
    EXPECT_TRUE(Running()) << "after the end Download starts again";
    EXPECT_EQ(session().firmware_path(), other);
}

// ------------------------------------------------------------ full runs

// Kind 3: ID3 fetches the image, then the gimbal reports ID2 and ID1.
TEST_F(Upgrade, ThreeBoardImageRunsToCompletion) {
    // P = 3, the last packet 1 byte
    EXPECT_EQ(Load(SingleImageFile(2113), "fw.tuvo").firmware->summary().progress_upper, 12);
    Download();
    MarkProgress();
    Gimbal(0, kStart, 0xFF);
    EXPECT_EQ(State(), 2);
    // Acceptance has to stop the connect timer; it would otherwise end a healthy transfer five
    // seconds after the start.
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_CONNECT));

    EXPECT_EQ(Request(3, 0), PacketPayload(3, 0, file_, 0, 1056));
    EXPECT_EQ(Request(3, 1), PacketPayload(3, 1, file_, 1056, 1056));
    EXPECT_EQ(Request(3, 2), PacketPayload(3, 2, file_, 2112, 1));
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Request(3, 3), (Bytes{3, kRequest, 3, 0, 0})) << "the end packet";
    EXPECT_EQ(State(), 3) << "relay";
    EXPECT_EQ(listener.log, std::vector<std::string>{kId3Done});

    // In the relay the image is already in the gimbal, and the frames that move the run on are
    // reports from boards 2 and 1. A repeated request from board 3 is left unanswered and adds no
    // progress, as the unbroken row from 1 to 12 below shows.
    EXPECT_EQ(Request(3, 3), Bytes{}) << "board 3 is not served while relaying";
    for (int i = 0; i <= 3; ++i) Gimbal(2, kReport, i);
    EXPECT_EQ(Request(1, 0), Bytes{}) << "board 1 is never served in kind 3";
    for (int i = 0; i <= 3; ++i) Gimbal(1, kReport, i);

    EXPECT_EQ(listener.log,
              (std::vector<std::string>{kId3Done, kId2Done, kId1Done, kComplete, kStamp}));
    // Four steps for each of the three boards: requests 0 to 3 of board 3 give 1 to 4, the reports
    // of board 2 give 5 to 8 and those of board 1 give 9 to 12.
    EXPECT_EQ(Progress(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(State(), 10);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(PortOpen()) << "closed before Download, closed after";
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_UPGRADE));
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::complete);
    // Each state is told once, when it is entered; packets and reports inside a state add no
    // entry.
    EXPECT_EQ(listener.states,
              (std::vector<UpgradeState>{UpgradeState::handshake, UpgradeState::transfer,
                                         UpgradeState::relay, UpgradeState::complete}));
    ASSERT_FALSE(listener.progress.empty());
    EXPECT_EQ(listener.progress.back().board, 1);
    EXPECT_EQ(listener.progress.back().position, 12);
    EXPECT_EQ(listener.progress.back().upper, 12);
}

// Kind 2: ID2 fetches the image, then the gimbal reports ID1.
TEST_F(Upgrade, TwoBoardImageRunsToCompletion) {
    // P = 1
    EXPECT_EQ(
        Load(SingleImageFile(1056, {.tag = 0x12}), "fw.tuvo").firmware->summary().progress_upper,
        4);
    session().Open(SessionBench::kPortName);  // open before Download: stays open
    Download();
    MarkProgress();
    // Kind 2 differs from kind 3 here: board 2 gets its packet while the session still waits for
    // acceptance, whereas board 3 of kind 3 gets nothing before it.
    EXPECT_EQ(Request(2, 0), PacketPayload(2, 0, file_, 0, 1056))
        << "board 2 is served before acceptance";
    Gimbal(0, kStart, 0xFF);
    EXPECT_EQ(Request(3, 0), Bytes{}) << "no three-image plan behind board 3";
    EXPECT_EQ(Request(2, 1), (Bytes{2, kRequest, 1, 0, 0}));
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(Request(1, 0), Bytes{}) << "no three-image plan behind board 1";
    Gimbal(1, kReport, 0);
    Gimbal(1, kReport, 1);
    EXPECT_EQ(listener.log, (std::vector<std::string>{kId2Done, kId1Done, kComplete, kStamp}));
    EXPECT_EQ(Progress(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(State(), 10);
    // Download remembers whether the port was open before it and restores that at the end. Here it
    // was, so the port stays open; in the three-board run it was not, and the port is closed.
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::complete);
}

// One selector with what it leads to. The log holds just the boards' own lines, since the closing
// line and the stamp are the same for each case and the test appends them.
struct ImagesCase {
    int selector;
    std::vector<int> boards;  // in the order they fetch
    // With selector 2 the first step of board 2 repeats the last position of board 3, so 3 stands
    // twice and the row ends at 8. With selector 3 the same nine steps count straight through to
    // 9.
    std::vector<int> progress;
    std::vector<std::string> log;
};

// Upgrade is a plain fixture, so the parameter comes in through WithParamInterface as a second
// base; the Upgrade helpers stay usable inside TEST_P.
class ThreeImages : public Upgrade, public ::testing::WithParamInterface<ImagesCase> {};

// Sizes: ID1 3 packets (short last), ID2 exactly 1, ID3 2 (short last).
TEST_P(ThreeImages, EachBoardFetchesItsOwnImage) {
    const ImagesCase& c = GetParam();
    // The sizes cover three shapes of an image: 2113 ends in a one-byte packet, 1056 fills one
    // packet exactly, and 1500 ends in a packet of 444 bytes.
    const std::array<std::uint32_t, 3> sizes{2113, 1056, 1500};
    const FirmwareLoadResult loaded =
        Load(ThreeImageFile(sizes, {.selector = static_cast<std::uint8_t>(c.selector)}));
    EXPECT_EQ(loaded.firmware->summary().progress_upper, 3 + 1 + 2 + 1);
    Download();
    MarkProgress();
    Gimbal(0, kStart, 0xFF);
    // The images lie one behind the other without padding, in the order ID1, ID2, ID3, whatever
    // order the boards fetch in. For these sizes they start at 0, 2113 and 3169.
    const std::size_t offset[3] = {0, sizes[0], sizes[0] + sizes[1]};
    for (int board : c.boards) {
        const auto index = static_cast<std::size_t>(board - 1);
        const std::uint32_t size = sizes[index];
        // Division rounded up: (2113 + 1055) / 1056 = 3, (1056 + 1055) / 1056 = 1 and (1500 +
        // 1055) / 1056 = 2. A full last packet thus adds no empty one behind it.
        const int count = static_cast<int>((size + 1055) / 1056);
        for (int i = 0; i < count; ++i) {
            const std::size_t start = static_cast<std::size_t>(i) * 1056;
            // The last packet carries what remains of this board's image and must not run on into
            // the next one: for ID1 at index 2 that is 2113 - 2112 = 1 byte.
            const std::size_t length = std::min<std::size_t>(1056, size - start);
            ASSERT_EQ(Request(board, i),
                      PacketPayload(board, i, file_, offset[index] + start, length));
        }
        // The request whose index equals the packet count gets the end packet: board, code, the
        // count and two zero bytes, with no image data.
        ASSERT_EQ(Request(board, count), (Bytes{static_cast<std::uint8_t>(board), kRequest,
                                                static_cast<std::uint8_t>(count), 0, 0}));
        EXPECT_NE(State(), 3) << "a three-image end packet never enters relay";
    }
    // The run completes on the end packet of the last board that fetches. With selector 1 that is
    // board 3, so the closing lines follow after one board.
    std::vector<std::string> log = c.log;
    log.insert(log.end(), {kComplete, kStamp});
    EXPECT_EQ(listener.log, log);
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_EQ(State(), 10);
    EXPECT_FALSE(PortOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ThreeImages,
    ::testing::Values(
        ImagesCase{1, {3}, {1, 2, 3}, {kId3Done}},
        ImagesCase{2, {3, 2, 1}, {1, 2, 3, 3, 4, 5, 6, 7, 8}, {kId3Done, kId2Done, kId1Done}},
        ImagesCase{3, {3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {kId3Done, kId2Done, kId1Done}}),
    [](const ::testing::TestParamInfo<ImagesCase>& param_info) {
        // The selector is appended to the text Kind1, so the tests are named Kind11, Kind12 and
        // Kind13.
        return "Kind1" + std::to_string(param_info.param.selector);
    });

// The tick shows only the latest step, and the gimbal's frames can come
// closer than a tick: read in one batch, or served at once when no pause
// follows a packet. Every board's line is still logged, once and in order,
// and the run completes.
TEST(UpgradeBetweenTicks, NoBoardsLineIsLost) {
    // This test does not use the Upgrade fixture, so nothing else sets the time zone that the
    // stamp in the expected logs depends on.
    testing::UseUtcTimeZone();
    struct Frame {
        int board;
        std::uint8_t code;
        int argument;
    };
    // How the two frames reach the host.
    enum class Close {
        one_read,           // in one read
        apart,              // 5 ms apart, within one tick
        in_the_driver,      // the second waits in the driver as the first is answered
        ticks_apart,        // 200 ms apart
        three_in_one_read,  // first, then second twice, in one read
    };
    // One timing of two neighbouring frames. The frames in before bring the run to the step under
    // test, first and second arrive as close tells, and after holds what the gimbal still has to
    // send for the run to complete.
    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        std::chrono::milliseconds pace;
        std::vector<Frame> before;  // 200 ms apart
        Frame first, second;
        Close close;
        std::vector<Frame> after;
        std::vector<std::string> log;
    };
    const Frame accept{0, kStart, 0xFF};
    // With one packet for each board, this stops just short of board 2's end packet. The next
    // frame, request 1 of board 2, then ends board 2's part and opens board 1's.
    const std::vector<Frame> to_board2_end{
        accept, {3, kRequest, 0}, {3, kRequest, 1}, {2, kRequest, 0}};
    const Bytes images = ThreeImageFile({1056, 1056, 1056}, {.selector = 2});  // P = 1 each
    const std::vector<std::string> three{kId3Done, kId2Done, kId1Done, kComplete, kStamp};
    const Case cases[] = {
        {"board 1 asks while board 2's end packet goes, no pause",
         images,
         "fw.bin",
         0ms,
         to_board2_end,
         {2, kRequest, 1},
         {1, kRequest, 0},
         Close::in_the_driver,
         {{1, kRequest, 1}},
         three},
        {"board 1 asks just after board 2's end packet, no pause",
         images,
         "fw.bin",
         0ms,
         to_board2_end,
         {2, kRequest, 1},
         {1, kRequest, 0},
         Close::apart,
         {{1, kRequest, 1}},
         three},
        {"a late request of board 2 just after board 1's end packet",
         images,
         "fw.bin",
         0ms,
         {accept,
          {3, kRequest, 0},
          {3, kRequest, 1},
          {2, kRequest, 0},
          {2, kRequest, 1},
          {1, kRequest, 0}},
         {1, kRequest, 1},
         {2, kRequest, 0},
         Close::apart,
         {},
         three},
        {"board 2's last report and board 1's first in one read, which drops the second",
         SingleImageFile(1056),
         "fw.tuvo",
         150ms,
         {accept, {3, kRequest, 0}, {3, kRequest, 1}, {2, kReport, 0}},
         {2, kReport, 1},
         {1, kReport, 0},
         Close::one_read,
         {{1, kReport, 1}},
         three},
        {"board 1 reports just after board 2's end packet, no pause",
         SingleImageFile(1056, {.tag = 0x12}),
         "fw.tuvo",
         0ms,
         {accept, {2, kRequest, 0}},
         {2, kRequest, 1},
         {1, kReport, 0},
         Close::apart,
         {{1, kReport, 1}},
         {kId2Done, kId1Done, kComplete, kStamp}},
        // The read's second and third frames are dropped: board 2's last report
        // and its repeat never reach the run.
        {"board 2's last reports behind another in one read",
         SingleImageFile(2 * 1056),
         "fw.tuvo",
         150ms,
         {accept, {3, kRequest, 0}, {3, kRequest, 1}, {3, kRequest, 2}, {2, kReport, 0}},
         {2, kReport, 1},
         {2, kReport, 2},
         Close::three_in_one_read,
         {{1, kReport, 0}, {1, kReport, 1}, {1, kReport, 2}},
         three},
        // Every board's last count is 1, the count shown last for the board before.
        {"an empty image",
         SingleImageFile(0),
         "fw.tuvo",
         150ms,
         {accept, {3, kRequest, 0}},
         {2, kReport, 0},
         {1, kReport, 0},
         Close::ticks_apart,
         {},
         three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Each case gets a bench of its own because the packet pause is fixed when the bench is
        // built. A pause of 0 ms lets the second frame be served before a tick has run; a pause of
        // 150 ms drops what was read behind a served request.
        testing::SessionBench bench(DeviceOptions{.packet_pause = c.pace, .clock = {}});
        testing::RecordingListener listener;
        bench.session.AddListener(&listener);
        ASSERT_TRUE(bench.session.LoadFirmware(dir.Write(c.name, c.file)).ok());
        bench.session.Upgrade();
        bench.Advance(50ms);
        listener.log.clear();
        testing::UpgradeGimbal gimbal(bench);
        auto encode = [](const Frame& f) {
            return frame::Encode({static_cast<std::uint8_t>(f.board), f.code,
                                  static_cast<std::uint8_t>(f.argument)});
        };
        for (const Frame& f : c.before) gimbal.Send(f.board, f.code, f.argument);

        const Bytes first = encode(c.first);
        const Bytes second = encode(c.second);
        switch (c.close) {
            case Close::one_read:
            case Close::three_in_one_read: {
                Bytes both = first;
                // The frames are joined before delivery so that a single read takes them all; two
                // Deliver calls would leave that to the polling.
                both.insert(both.end(), second.begin(), second.end());
                if (c.close == Close::three_in_one_read)
                    both.insert(both.end(), second.begin(), second.end());
                bench.port().Deliver(both);
                break;
            }
            case Close::apart:
            case Close::ticks_apart:
                bench.port().Deliver(first);
                // 5 ms stays within one 50 ms tick, so the steps of both frames can fall between
                // two looks at the progress. 200 ms lets several ticks see the first frame's step
                // before the second arrives.
                bench.Advance(c.close == Close::apart ? 5ms : 200ms);
                bench.port().Deliver(second);
                break;
            case Close::in_the_driver:
                // The second frame is put into the driver from inside the write that answers the
                // first, so it is already waiting when the session returns from that write.
                bench.port().on_write = [&](std::span<const std::uint8_t>) {
                    bench.port().on_write = nullptr;
                    bench.port().Deliver(second);
                };
                bench.port().Deliver(first);
                break;
        }
        // Leaves time for a packet pause and the following ticks, so the frames in after meet a
        // session that is reading again.
        bench.Advance(200ms);
        for (const Frame& f : c.after) gimbal.Send(f.board, f.code, f.argument);
        EXPECT_EQ(listener.log, c.log);
        EXPECT_EQ(listener.Outcome(), UpgradeOutcome::complete);
    }
}

// The progress arithmetic keeps single-precision rounding: with 40 packets the
// first request still shows 0, with 4 packets the third shows 3.
TEST_F(Upgrade, ThreeBoardProgressRoundsInSinglePrecision) {
    Load(SingleImageFile(40 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF);
    MarkProgress();
    Request(3, 0);
    Request(3, 1);
    EXPECT_EQ(Progress(), (std::vector<int>{0, 1}));

    // An argument of 1 stops the first run, even in the transfer. Without that the next Download
    // would be turned down because an upgrade is running.
    Gimbal(0, kStart, 1);
    Load(SingleImageFile(4 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF);
    MarkProgress();
    for (int i = 0; i < 3; ++i) Request(3, i);
    EXPECT_EQ(Progress(), (std::vector<int>{1, 2, 3}));
}

// Every position the progress takes in whole runs of each layout, on files large
// enough for the single-precision rounding to show at the board boundaries.
struct LayoutCase {
    const char* name;
    const char* file_name;
    Bytes file;
    std::vector<int> boards;  // in the order they fetch or report, as the gimbal goes
    // The run as its breaks: {index, position} for the first position and
    // every one that is not one above the one before; then how many there are.
    std::vector<std::pair<int, int>> breaks;
    int count;
};

class ProgressPerLayout : public ::testing::TestWithParam<LayoutCase> {
  protected:
    // Shortens a row of positions to its irregular places. The row 1, 2, 3, 3, 4 becomes {0, 1}
    // and {3, 3}: the first entry is kept whatever its value, the repeated 3 at index 3 breaks the
    // rise, and the 4 after it does not. An empty row gives an empty list.
    static std::vector<std::pair<int, int>> Breaks(const std::vector<int>& positions) {
        std::vector<std::pair<int, int>> breaks;
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (i == 0 || positions[i] != positions[i - 1] + 1)
                breaks.emplace_back(static_cast<int>(i), positions[i]);
        return breaks;
    }
};

TEST_P(ProgressPerLayout, ShowsTheSamePositionsAsItAlwaysHas) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    testing::SessionBench bench;
    testing::RecordingListener listener;
    bench.session.AddListener(&listener);
    ASSERT_TRUE(bench.session.LoadFirmware(dir.Write(c.file_name, c.file)).ok());
    const int kind = bench.session.firmware_kind();
    bench.session.Upgrade();
    bench.Advance(50ms);
    testing::UpgradeGimbal gimbal(bench);
    gimbal.Send(0, kStart, 0xFF);
    const FirmwareSummary& summary = bench.session.firmware()->summary();
    for (int board : c.boards) {
        const bool fetches = IsThreeImageKind(kind) || board == kind;  // kind 3: ID3, kind 2: ID2
        // In a three-image file each board has its own plan, kept at board number minus one. In a
        // single-image file all boards go by the one plan, whether they fetch or report.
        const PacketPlan& plan = IsThreeImageKind(kind) ? summary.board[board - 1] : summary.single;
        // The bound is inclusive because index count() is the end packet or the last report.
        // Leaving it out would keep the board from finishing and the run from completing.
        for (std::uint32_t i = 0; i <= plan.count(); ++i)
            gimbal.Send(board, fetches ? kRequest : kReport, static_cast<int>(i));
    }
    ASSERT_EQ(listener.Outcome(), UpgradeOutcome::complete);
    std::vector<int> positions;
    for (const UpgradeProgress& p : listener.progress) positions.push_back(p.position);
    EXPECT_EQ(Breaks(positions), c.breaks);
    // The breaks alone would not notice a run that ends early, since a shorter steady row has the
    // same breaks. The count closes that gap.
    EXPECT_EQ(std::ssize(positions), c.count);
}

// The counts are the sums of P + 1 over the boards: 3 * 41 = 123, 3 * 256 = 768, 2 * 42 = 84, 2 *
// 256 = 512. Images2 has 7, 1 and 19 packets, so 8 + 2 + 20 = 30. In ThreeBoards40 the steps 1, 2,
// 4, 8, 16 and 32 show one less than their number and the rest show it exactly, which gives the
// pairs of a repeat and a skip. A change in the order or width of the arithmetic moves these
// places.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgressPerLayout,
    ::testing::Values(
        LayoutCase{"ThreeBoards40",
                   "fw.tuvo",
                   SingleImageFile(40 * 1056 - 7),
                   {3, 2, 1},
                   {{0, 0},
                    {2, 3},
                    {3, 3},
                    {4, 5},
                    {7, 7},
                    {8, 9},
                    {15, 15},
                    {16, 17},
                    {31, 31},
                    {32, 33}},
                   123},
        LayoutCase{
            "ThreeBoards255", "fw.tuvo", SingleImageFile(255 * 1056), {3, 2, 1}, {{0, 1}}, 768},
        LayoutCase{"TwoBoards41",
                   "fw.tuvo",
                   SingleImageFile(41 * 1056 - 300, {.tag = 0x12}),
                   {2, 1},
                   {{0, 1}},
                   84},
        LayoutCase{"TwoBoards255",
                   "fw.tuvo",
                   SingleImageFile(255 * 1056, {.tag = 0x12}),
                   {2, 1},
                   {{0, 1}},
                   512},
        LayoutCase{"Images1",
                   "fw.bin",
                   ThreeImageFile({5000, 9000, 3 * 1056}, {.selector = 1}),
                   {3},
                   {{0, 1}},
                   4},
        LayoutCase{"Images2",
                   "fw.bin",
                   ThreeImageFile({7 * 1056, 1, 20000}, {.selector = 2}),
                   {3, 2, 1},
                   {{0, 1}, {20, 20}},
                   30},
        LayoutCase{"Images3",
                   "fw.bin",
                   ThreeImageFile({255 * 1056, 17 * 1056 + 5, 100}, {.selector = 3}),
                   {3, 2, 1},
                   {{0, 1}},
                   277}),
    [](const ::testing::TestParamInfo<LayoutCase>& layout) {
        return std::string(layout.param.name);
    });

// ------------------------------------------------------------- requests

TEST_F(Upgrade, RequestsOutsideThePlanOrTheStateGetNothing) {
    Load(SingleImageFile(1056 + 10));  // P = 2
    Download();
    EXPECT_EQ(Request(3, 0), Bytes{}) << "board 3 before acceptance";
    EXPECT_EQ(session().upgrade().packets_done(), 0);
    Gimbal(0, kStart, 0xFF);
    // The packets have indexes 0 and 1, and index 2 would be the end packet, so 3 is the first
    // index outside the plan.
    EXPECT_EQ(Request(3, 3), Bytes{}) << "above P";
    EXPECT_EQ(session().upgrade().packets_done(), 0)
        << "an unsent packet counts nothing for board 3";
    EXPECT_EQ(Request(4, 0), Bytes{});
    EXPECT_EQ(Request(0, 0), Bytes{});
    EXPECT_EQ(Request(3, 1), PacketPayload(3, 1, file_, 1056, 10));
    // The figure is the served index plus one, not a tally of packets: packet 0 was not sent in
    // this test, and request 1 alone brings it to 2.
    EXPECT_EQ(session().upgrade().packets_done(), 2);
}

// A request served from the three-image fields after a single-image load,
// or before any load, is not answered: nothing is read outside the image.
TEST_F(Upgrade, RequestsForFieldsTheFileDoesNotSetAreNotAnswered) {
    // The port is opened by hand and no upgrade is started, so a missing answer comes from the
    // missing plan and not from a closed port.
    session().Open(SessionBench::kPortName);
    EXPECT_EQ(Request(2, 0), Bytes{}) << "no file loaded";
    EXPECT_EQ(Request(1, 0), Bytes{});

    // 50000 bytes make 48 packets, so index 40 would lie inside the plan of this first file. If
    // the second load left the old three-image fields in place, the request below would be
    // answered from offsets far outside its 10-byte image.
    Load(ThreeImageFile({50000, 50000, 50000}));
    Load(SingleImageFile(10));  // kind 3: board 2 is routed to the three-image plan
    EXPECT_EQ(Request(2, 40), Bytes{});
    EXPECT_EQ(Request(2, 0), Bytes{});
}

// One read of the file serves several ports: each session sends from the
// shared bytes, even once the file is gone from the disk.
TEST(SharedFirmware, EachSessionSendsFromOneRead) {
    TempDir dir;
    const Bytes file = SingleImageFile(2113);
    const std::string path = dir.Write("fw.bin", file);
    const FirmwareLoadResult loaded = ReadFirmwareFile(path);
    ASSERT_TRUE(loaded.ok());
    // With the file gone, an upgrade that read the disk again would fail, so each packet below
    // must come from the bytes already in memory.
    std::filesystem::remove(path);

    SessionBench benches[2];
    for (SessionBench& bench : benches) {
        // Both sessions hold the same firmware object, which the comparison of the two pointers on
        // the next line confirms, and neither changes it while sending.
        ASSERT_TRUE(bench.session.UseFirmware(loaded.firmware).ok());
        EXPECT_EQ(bench.session.firmware(), loaded.firmware);
        EXPECT_EQ(bench.session.firmware_path(), path);
        bench.session.Upgrade();
        testing::UpgradeGimbal gimbal(bench);
        bench.Advance(50ms);
        gimbal.Send(0, kStart, 0xFF);
        EXPECT_EQ(gimbal.Request(3, 2), PacketPayload(3, 2, file, 2112, 1));
    }
}

TEST_F(Upgrade, EmptyImageGetsTheEndPacketAtOnce) {
    Load(SingleImageFile(0));
    Download();
    Gimbal(0, kStart, 0xFF);
    // With no packets the count is 0, so index 0 is already the end packet. The first request both
    // finishes board 3 and starts the relay.
    EXPECT_EQ(Request(3, 0), (Bytes{3, kRequest, 0, 0, 0}));
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(listener.log, std::vector<std::string>{kId3Done});
}

// After a served packet, receive polling pauses for the device's pace:
// what arrives meanwhile waits in the driver, and what was read behind the
// request is dropped.
TEST_F(Upgrade, ServedPacketPausesReceivePolling) {
    Load(SingleImageFile(3 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF);

    Bytes both = frame::Encode({3, kRequest, 0});
    const Bytes behind = frame::Encode({3, kRequest, 1});
    both.insert(both.end(), behind.begin(), behind.end());
    // Both requests arrive in one read. The session serves the first, begins its pause and
    // discards the rest of what it read, so request 1 is gone and not just delayed.
    bench.port().Deliver(both);
    bench.Advance(5ms);
    // In a written frame bytes 0 to 3 are the header and length, byte 4 is the board, byte 5 the
    // code and byte 6 the index, so [6] tells which packet went out.
    ASSERT_EQ(bench.port().written.back()[6], 0) << "packet 0 served";
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_RECEIVE));
    EXPECT_TRUE(session().receive_paused());

    bench.port().Deliver(frame::Encode({3, kRequest, 2}));
    // The pause is 150 ms. 5 + 140 ms lies just inside it and the further 20 ms just past it.
    bench.Advance(140ms);
    EXPECT_GT(bench.port().Queued(), 0u) << "waits in the driver during the pause";
    const std::size_t writes = bench.port().written.size();
    bench.Advance(20ms);
    ASSERT_EQ(bench.port().written.size(), writes + 1);
    EXPECT_EQ(bench.port().written.back()[6], 2) << "request 1 was dropped, request 2 served";
}

class UnpacedUpgrade : public Upgrade {
  protected:
    UnpacedUpgrade() : Upgrade(DeviceOptions{.packet_pause = 0ms, .clock = {}}) {}
};

TEST_F(UnpacedUpgrade, PaceZeroServesTheNextRequestAtOnce) {
    Load(SingleImageFile(3 * 1056));
    Download();
    // The waits are 10 ms because the default of 200 ms would hide a pause. Two packets within 20
    // ms are possible only if none follows the first.
    Gimbal(0, kStart, 0xFF, 10ms);
    const std::size_t writes = bench.port().written.size();
    Gimbal(3, kRequest, 0, 10ms);
    EXPECT_FALSE(session().receive_paused());
    Gimbal(3, kRequest, 1, 10ms);
    EXPECT_EQ(bench.port().written.size(), writes + 2);
}

// ---------------------------------------------------------------- stops

TEST_F(Upgrade, RefusalStopsWithTheTimeoutText) {
    // Both arguments count as a refusal, and the result passes on the one received. Not every
    // other value does: the watchdog test sends 0x07, which is neither a refusal nor an
    // acceptance.
    for (int argument : {1, 2}) {
        SCOPED_TRACE(argument);
        Load(SingleImageFile(100));
        Download();
        Gimbal(0, kStart, argument);
        EXPECT_EQ(listener.log, std::vector<std::string>{kTimeout});
        EXPECT_EQ(State(), 9);
        EXPECT_FALSE(Running());
        EXPECT_FALSE(PortOpen());
        EXPECT_FALSE(bench.timers.IsRunning(TIMER_CONNECT));
        ASSERT_EQ(listener.Outcome(), UpgradeOutcome::refused);
        EXPECT_EQ(listener.results[0].argument, argument);
        // A second of further clock time would bring four more start commands if the upgrade timer
        // were still running.
        const int sent = StartCommands();
        bench.Advance(1000ms);
        EXPECT_EQ(StartCommands(), sent);
    }
}

TEST_F(Upgrade, NoAnswerEndsByTheConnectTimerAfterFiveSeconds) {
    Load(SingleImageFile(100));
    Download();
    // Download has used 50 ms, so this stops at 4999 ms and the next millisecond reaches the
    // timer's 5000.
    bench.Advance(4949ms);
    EXPECT_TRUE(Running());
    bench.Advance(1ms);
    EXPECT_EQ(listener.log, std::vector<std::string>{kTimeout});
    EXPECT_EQ(State(), 9);
    // Start commands go out on ticks 1, 6, 11 and so on; tick 96 is the last of them within the
    // 100 ticks of five seconds, which makes 20.
    EXPECT_EQ(StartCommands(), 20);
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::no_answer);
}

// The state is the number State() returns and decides how the test drives the run there; the flag
// tells whether the watchdog is expected to close the port.
struct WatchdogCase {
    const char* label;
    int state;
    bool port_closed_after;
};

class Watchdog : public Upgrade, public ::testing::WithParamInterface<WatchdogCase> {};

// 420 ticks without progress stop the upgrade in any running state; only
// the transfer state leaves the port open (a board may still be writing).
TEST_P(Watchdog, StopsAfter420QuietTicks) {
    const WatchdogCase& c = GetParam();
    // An empty image reaches the relay with a single request, since index 0 is already the end
    // packet.
    Load(SingleImageFile(0));
    Download();
    if (c.state == 1) {
        // The answer leaves the run in the handshake but keeps the connect timer from ending it at
        // 5 seconds; otherwise the watchdog's 21 seconds could not be reached in this state.
        Gimbal(0, kStart, 0x07, 10ms);  // neither acceptance nor refusal
    } else {
        Gimbal(0, kStart, 0xFF, 10ms);
        if (c.state == 3) Request(3, 0);
    }
    ASSERT_EQ(State(), c.state);
    listener.log.clear();
    // The counter restarts when the gimbal moves the run on and has advanced differently in each
    // state by now, so the remaining time is worked out from it. The run still stands at a count
    // of 420 and stops on the tick after.
    const int ticks = session().upgrade().ticks();
    bench.Advance(std::chrono::milliseconds(50 * (420 - ticks)));
    EXPECT_TRUE(Running());
    bench.Advance(50ms);
    EXPECT_FALSE(Running());
    EXPECT_EQ(listener.log, std::vector<std::string>{kTimeout});
    EXPECT_EQ(State(), c.state) << "the state is kept";
    ASSERT_EQ(listener.Outcome(), UpgradeOutcome::watchdog);
    EXPECT_EQ(static_cast<int>(listener.results[0].state), c.state);
    EXPECT_EQ(PortOpen(), !c.port_closed_after);
    if (c.state == 1) {
        // One start command in five ticks: 420 / 5 = 84.
        EXPECT_EQ(StartCommands(), 84);
    }
}

INSTANTIATE_TEST_SUITE_P(States, Watchdog,
                         ::testing::Values(WatchdogCase{"Handshake", 1, true},
                                           WatchdogCase{"Transfer", 2, false},
                                           WatchdogCase{"Relay", 3, true}),
                         [](const ::testing::TestParamInfo<WatchdogCase>& param_info) {
                             return param_info.param.label;
                         });

// A gimbal that keeps answering, so the watchdog never fires, but never goes
// further ends the run after the overall limit (60 s and one packet pause
// after the furthest step), with its own outcome.
TEST_F(Upgrade, AGimbalGoingRoundInCirclesEndsAfterTheOverallLimit) {
    // The three circles repeat one packet request, repeat one relay report, or send reports 0 and
    // 1 by turns. All of them are valid frames that keep the watchdog quiet, and none passes the
    // furthest step reached before.
    enum class Circle { one_request, one_report, reports_from_the_start };
    // The intervals all stay well below the watchdog's 21 seconds, so it cannot end the run before
    // the overall limit does. The state is the one the result must carry.
    const struct {
        const char* label;
        Circle circle;
        int state;
        std::chrono::milliseconds every;
    } cases[] = {
        {"the same packet request", Circle::one_request, 2, 1000ms},
        {"the same relay report", Circle::one_report, 3, 10000ms},
        {"relay reports starting over", Circle::reports_from_the_start, 3, 5000ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Load(SingleImageFile(2113), "fw.tuvo");  // P = 3
        Download();
        Gimbal(0, kStart, 0xFF);
        if (c.circle != Circle::one_request) {
            // The fourth request takes the end packet and moves the run to the relay, where the
            // two report cases play.
            for (int i = 0; i <= 3; ++i) Request(3, i);
            Gimbal(2, kReport, 0);
            Gimbal(2, kReport, 1);  // the furthest step
        } else {
            Request(3, 0);
            Request(3, 1);  // the furthest step
        }
        listener.log.clear();
        // Going back to report 0 and then sending 1 again is no progress, because 1 was already
        // reached. n % 2 makes that round, and the one_report case stays at 1.
        const auto step = [&](int n) {
            if (c.circle == Circle::one_request)
                Request(3, 1);
            else
                Gimbal(2, kReport, c.circle == Circle::one_report ? 1 : n % 2);
        };
        // Each step waits 200 ms for its frame, the rest of `every` after it;
        // the furthest step was taken up to 200 ms before `since` starts, so
        // the limit falls at about 59.95 s.
        auto since = 0ms;
        // Stops before a step would go past 59700 ms: with a step each 1000 ms the loop ends at
        // 59000, with 5000 at 55000 and with 10000 at 50000. The line after the loop fills up the
        // rest, so each case is checked at the same moment.
        for (int n = 0; since + c.every <= 59700ms; ++n) {
            step(n);
            bench.Advance(c.every - 200ms);
            since += c.every;
        }
        bench.Advance(59700ms - since);
        EXPECT_TRUE(Running()) << "not before the limit";
        // Brings the clock to 60400 ms, past the limit of 60 s plus the 150 ms pause wherever in
        // its 200 ms wait the furthest step was taken.
        bench.Advance(700ms);
        ASSERT_FALSE(Running());
        ASSERT_EQ(listener.Outcome(), UpgradeOutcome::no_progress);
        EXPECT_EQ(static_cast<int>(listener.results[0].state), c.state);
        EXPECT_EQ(listener.log, std::vector<std::string>{kTimeout});
        EXPECT_FALSE(PortOpen());
        EXPECT_FALSE(bench.timers.IsRunning(TIMER_NO_PROGRESS));
    }
}

// The limit is on standing still, not on the run's length: a slow gimbal
// that keeps going further finishes, however long it takes.
TEST_F(Upgrade, ASlowGimbalThatKeepsGoingIsNeverCutShort) {
    Load(SingleImageFile(2113), "fw.tuvo");
    Download();
    Gimbal(0, kStart, 0xFF);
    for (int i = 0; i <= 3; ++i) Request(3, i);
    // Eight reports 15 seconds apart take 120 seconds, twice the overall limit. The run lives on
    // because each report goes further than the one before and so starts the limit anew.
    for (int board : {2, 1}) {
        for (int i = 0; i <= 3; ++i) {
            bench.Advance(15000ms);  // under the watchdog's 21 s each time
            Gimbal(board, kReport, i);
        }
    }
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::complete);
}

TEST_F(Upgrade, LateRequestAfterAWatchdogStopIsServedButNotShown) {
    Load(SingleImageFile(3 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF);
    Request(3, 0);
    // 420 ticks of 50 ms. A watchdog stop in the transfer leaves the port open, which is why the
    // request below can still be read and answered.
    bench.Advance(21000ms);
    ASSERT_FALSE(Running());
    // Counted after the stop, so that the late packet can be shown to add no position although it
    // is sent.
    const std::size_t told = listener.progress.size();
    EXPECT_EQ(Request(3, 1), PacketPayload(3, 1, file_, 1056, 1056));
    bench.Advance(1000ms);
    EXPECT_EQ(listener.progress.size(), told) << "no progress is told after the end";
}

TEST_F(Upgrade, EraseFailureNamesTheBoard) {
    const char* texts[] = {
        "\nError：\n        ID1 flash Wipe_Fail, Please upgrade again!",
        "\nError：\n        ID2 flash Wipe_Fail, Please upgrade again!",
        "\nError：\n        ID3 flash Wipe_Fail, Please upgrade again!",
    };
    // Board 4 has no text of its own: the run stops with the same state and outcome, the result
    // names board 4, and nothing is logged. The table is therefore indexed only up to board 3.
    for (int board = 1; board <= 4; ++board) {
        SCOPED_TRACE(board);
        Load(ThreeImageFile({1, 1, 1}));
        Download();
        Gimbal(0, kStart, 0xFF);
        Gimbal(board, kErase, 0);
        EXPECT_TRUE(Running()) << "only argument 1 is a failure";
        Gimbal(board, kErase, 1);
        EXPECT_EQ(listener.log, board <= 3 ? std::vector<std::string>{texts[board - 1]}
                                           : std::vector<std::string>{});
        EXPECT_EQ(State(), 9);
        EXPECT_FALSE(Running());
        EXPECT_FALSE(PortOpen());
        ASSERT_EQ(listener.Outcome(), UpgradeOutcome::erase_failure);
        EXPECT_EQ(listener.results[0].board, board);
    }
}

// ------------------------------------------------------- malformed replies

// A frame too short for board, code and argument says nothing: the one-byte
// frame AA 55 05 00 DB E0 FF, read as E0 FF, would look like an acceptance.
TEST_F(Upgrade, FrameTooShortForItsFieldsChangesNothing) {
    Load(SingleImageFile(3 * 1056));
    Download();
    const Bytes one_byte = frame::Encode({0xDB});
    // Pins the exact bytes the test depends on. Read at the fixed places of board, code and
    // argument, the payload byte and the two after it would give DB, E0 and FF, a start answer
    // that accepts.
    ASSERT_EQ(one_byte, (Bytes{0xAA, 0x55, 0x05, 0x00, 0xDB, 0xE0, 0xFF}));
    const std::size_t writes = bench.port().written.size();
    bench.port().Deliver(one_byte);
    bench.Advance(10ms);
    EXPECT_EQ(State(), 1) << "still the handshake";
    EXPECT_TRUE(bench.timers.IsRunning(TIMER_CONNECT));
    EXPECT_EQ(listener.states.size(), 1u);

    // Two payload bytes (a code, no argument) are too short as well.
    Gimbal(0, kStart, 0xFF);
    ASSERT_EQ(State(), 2);
    bench.port().Deliver(frame::Encode({3, kRequest}));
    bench.Advance(10ms);
    // Start commands may have been written since the count was taken, so the number of frames
    // proves nothing; each frame's code byte is looked at instead.
    for (std::size_t i = writes; i < bench.port().written.size(); ++i)
        EXPECT_NE(bench.port().written[i][5], kRequest) << "no packet for a request without index";
    EXPECT_EQ(session().upgrade().packets_done(), 0);
}

// A relay report counts only in the relay state and only from boards 1 and 2.
TEST_F(Upgrade, RelayReportOutsideTheRelayOrFromBoard3ChangesNothing) {
    Load(SingleImageFile(1056), "fw.tuvo");
    Download();
    Gimbal(0, kStart, 0xFF);
    // Board 2 reports while board 3 still fetches. The report is ignored and not saved up, so the
    // relay later begins at its own start.
    Gimbal(2, kReport, 0);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(session().upgrade().packets_done(), 0) << "transfer state";
    Request(3, 0);
    Request(3, 1);
    ASSERT_EQ(State(), 3);
    const int done = session().upgrade().packets_done();
    const int ticks = session().upgrade().ticks();
    // The check below needs a count above zero here; from zero, a restarted watchdog would look
    // the same as one that simply went on.
    ASSERT_GT(ticks, 0);
    // A wait of 100 ms spans two ticks, enough for the counter to rise above its earlier value if
    // the report did not reset it.
    Gimbal(3, kReport, 0, 100ms);
    EXPECT_EQ(session().upgrade().packets_done(), done);
    EXPECT_EQ(session().upgrade().board_stage(), 0);
    EXPECT_GT(session().upgrade().ticks(), ticks) << "the watchdog was not restarted";
}

// ------------------------------------------------------------ the pause

// After a served packet the timers are held as a busy thread holds them:
// nothing is written, no tick runs, and a timer that fell due runs once
// when the pause ends.
TEST_F(Upgrade, ThePacketPauseHoldsTheTimers) {
    Load(SingleImageFile(3 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF, 10ms);
    const int ticks_before = session().upgrade().ticks();
    bench.port().Deliver(frame::Encode({3, kRequest, 0}));
    bench.Advance(1ms);
    ASSERT_TRUE(session().receive_paused());
    const std::size_t writes = bench.port().written.size();
    const int ticks = session().upgrade().ticks();
    EXPECT_EQ(ticks, 0) << "a served request restarts the watchdog";
    EXPECT_GE(ticks_before, 0);
    // Together with the first millisecond this makes 149 ms, one short of the pause; the 2 ms
    // further down go past its end.
    bench.Advance(148ms);
    EXPECT_TRUE(session().receive_paused());
    EXPECT_EQ(session().upgrade().ticks(), 0) << "no tick during the pause";
    EXPECT_EQ(bench.port().written.size(), writes) << "nothing written during the pause";
    bench.Advance(2ms);
    EXPECT_FALSE(session().receive_paused());
    // Three ticks of 50 ms fall due within 150 ms, yet the count is 1: missed ticks are not made
    // up for, so the watchdog counts less time than has passed.
    EXPECT_EQ(session().upgrade().ticks(), 1) << "the held tick ran once";
}

// Kind 2 serves board 2 even during the handshake: a pause can then cover
// the connect timer's due time. It fires once, when the pause ends, and no
// start command goes out inside the pause.
TEST_F(Upgrade, AConnectTimerDueInsideThePauseFiresWhenItEnds) {
    Load(SingleImageFile(3 * 1056, {.tag = 0x12}), "fw.tuvo");
    Download();  // timer 5 falls due at 5000 ms; now is 50 ms
    // The clock stands at 4950 ms, so a packet served now pauses the session from about 4951 to
    // 5101 ms, across the connect timer's due time.
    bench.Advance(4900ms);
    const int starts = StartCommands();
    bench.port().Deliver(frame::Encode({2, kRequest, 0}));
    bench.Advance(1ms);
    ASSERT_TRUE(session().receive_paused());
    bench.Advance(140ms);  // 5091 ms: timer 5 is overdue
    EXPECT_TRUE(Running());
    EXPECT_EQ(StartCommands(), starts) << "nothing is written during the pause";
    EXPECT_TRUE(listener.results.empty());
    bench.Advance(10ms);
    // Serving a packet is no acceptance, so the timer still ends the run with no_answer once the
    // pause lets it fire.
    EXPECT_EQ(listener.Outcome(), UpgradeOutcome::no_answer);
    EXPECT_EQ(listener.log.back(), kTimeout);
}

// --------------------------------------------------------- a lost device

TEST_F(Upgrade, HangUpEndsTheUpgradeAtOnceAndClosesThePort) {
    for (int state : {1, 2, 3}) {
        SCOPED_TRACE(state);
        // The hang-up closes the port, so each state is reached by a fresh load and Download on
        // the same session.
        Load(SingleImageFile(3 * 1056));
        Download();
        if (state >= 2) Gimbal(0, kStart, 0xFF);
        if (state == 3) {
            for (int i = 0; i <= 3; ++i) Request(3, i);
        }
        ASSERT_EQ(State(), state);
        listener.log.clear();
        listener.devices_lost = 0;
        // The notice is passed straight to the session, as no frame is under way. Everything
        // checked below must be done by the time the call returns, since the clock is not
        // advanced.
        session().OnSerialHangUp();
        EXPECT_EQ(listener.Outcome(), UpgradeOutcome::device_lost);
        EXPECT_EQ(listener.devices_lost, 1);
        EXPECT_EQ(listener.log, std::vector<std::string>{kGone});
        EXPECT_FALSE(Running());
        EXPECT_FALSE(PortOpen());
        EXPECT_FALSE(bench.port().is_open());
        // The packet pause timer is among them because in the transfer or relay a served packet
        // may have started it, and it must not wake the receiving side of a closed port.
        for (int id : {TIMER_UPGRADE, TIMER_CONNECT, TIMER_RECEIVE, TIMER_PACKET_PAUSE})
            EXPECT_FALSE(bench.timers.IsRunning(id)) << id;
        // A second notice of the same loss is not news.
        session().OnSerialHangUp();
        EXPECT_EQ(listener.devices_lost, 1);
        EXPECT_EQ(listener.log.size(), 1u);
    }
}

TEST_F(Upgrade, AWriteThatCannotHandOverItsBytesEndsTheUpgrade) {
    // A write can fail in two ways: while the session waits for it, or later, when the port gives
    // up a frame it had queued. Both must lead to the same outcome and the same single log line
    // for the same error.
    struct Case {
        const char* label;
        SerialErrc error;
        UpgradeOutcome outcome;
        bool queued;  // the failure comes later, from the port's queue
        const char* log;
    };
    constexpr const char* kWriteFailed =
        "Error: a write to the serial port failed or was cut short; the upgrade is stopped.";
    for (const Case& c :
         {Case{"time-out", SerialErrc::timed_out, UpgradeOutcome::write_failed, false,
               kWriteFailed},
          Case{"io error", SerialErrc::io_error, UpgradeOutcome::write_failed, false, kWriteFailed},
          Case{"device gone", SerialErrc::device_lost, UpgradeOutcome::device_lost, false, kGone},
          Case{"queued, time-out", SerialErrc::timed_out, UpgradeOutcome::write_failed, true,
               kWriteFailed},
          Case{"queued, device gone", SerialErrc::device_lost, UpgradeOutcome::device_lost, true,
               kGone}}) {
        SCOPED_TRACE(c.label);
        Load(SingleImageFile(3 * 1056));
        Download();
        Gimbal(0, kStart, 0xFF);
        Request(3, 0);
        listener.log.clear();
        if (c.queued) {
            bench.port().hold_writes = true;
            EXPECT_EQ(Request(3, 1), Bytes{}) << "held in the port, not yet at the device";
            EXPECT_TRUE(Running());
            // The failure is told only after the session has gone on from the write, so it needs
            // one more millisecond of the clock to arrive, unlike the direct case.
            bench.port().FinishHeldWrites(c.error);
            bench.Advance(1ms);
        } else {
            // The port takes 100 bytes and then reports the error. A full packet carries 1056
            // bytes of the image, so the frame is cut short, and the limit is lifted again for the
            // next case's start command.
            bench.port().write_limit = 100;
            bench.port().write_error = c.error;
            EXPECT_EQ(Request(3, 1), Bytes{}) << "the short frame never counts as written";
            bench.port().write_limit = -1;
        }
        EXPECT_EQ(listener.Outcome(), c.outcome);
        EXPECT_EQ(listener.log, std::vector<std::string>{c.log}) << "one line says why";
        EXPECT_NE(listener.results.back().reason.find("the fake port's failure"), std::string::npos)
            << listener.results.back().reason;
        // Packet 0 is the one counted. A packet counts after its whole frame was handed over, so a
        // broken write leaves the figure at 1.
        EXPECT_EQ(session().upgrade().packets_done(), 1) << "packet 1 was not served";
        EXPECT_FALSE(Running());
        EXPECT_FALSE(PortOpen());
        EXPECT_FALSE(session().write_in_flight());
    }
}

// A device that reads slowly leaves a packet in the port's queue: the packet
// counts, and its pause starts, only when the driver has taken all of it;
// until then this port's session stands still as a blocked write held it.
TEST_F(Upgrade, AQueuedPacketCountsWhenTheDriverTakesIt) {
    Load(SingleImageFile(3 * 1056));
    Download();
    Gimbal(0, kStart, 0xFF, 10ms);
    // Packet 0 goes out normally, which gives the count of 1 that the held packet must not raise.
    ASSERT_FALSE(Request(3, 0).empty());
    bench.port().hold_writes = true;
    bench.port().Deliver(frame::Encode({3, kRequest, 1}));
    bench.Advance(1ms);
    ASSERT_EQ(bench.port().HeldWrites(), 1u);
    EXPECT_TRUE(session().write_in_flight());
    EXPECT_EQ(session().upgrade().packets_done(), 1) << "packet 1 is not sent yet";
    EXPECT_FALSE(bench.timers.IsRunning(TIMER_PACKET_PAUSE)) << "the pause follows the write";

    const int ticks = session().upgrade().ticks();
    bench.port().Deliver(frame::Encode({3, kRequest, 2}));
    // One second would hold 20 ticks. The counter stands still instead, so a slow device cannot
    // set off the watchdog with a frame still in the queue.
    bench.Advance(1000ms);
    EXPECT_EQ(session().upgrade().ticks(), ticks) << "no tick while the frame waits";
    EXPECT_EQ(bench.port().HeldWrites(), 1u) << "nothing read or written meanwhile";
    EXPECT_GT(bench.port().Queued(), 0u) << "the next request waits in the driver";

    // From here on the packet is treated like one written at once: it is counted, the watchdog
    // restarts, and the 150 ms pause begins at this moment and not at the request.
    bench.port().FinishHeldWrites();
    bench.Advance(1ms);
    EXPECT_FALSE(session().write_in_flight());
    EXPECT_EQ(session().upgrade().packets_done(), 2);
    EXPECT_EQ(session().upgrade().ticks(), 0) << "a served request restarts the watchdog";
    EXPECT_TRUE(session().receive_paused());
    const std::size_t writes = bench.port().written.size();
    // 1 + 148 ms is just inside the pause and the next 2 ms pass its end, where the request left
    // in the driver is read and served.
    bench.Advance(148ms);
    EXPECT_EQ(bench.port().written.size(), writes) << "nothing written during the pause";
    bench.Advance(2ms);
    ASSERT_EQ(bench.port().written.size(), writes + 1);
    EXPECT_EQ(bench.port().written.back()[6], 2) << "the request that waited is served";
    EXPECT_TRUE(Running());
}

}  // namespace
}  // namespace gimbal
