// What a production line must be able to trust: paths that would hang, crash
// or destroy something are refused at once, the report file never holds a
// partial line and says when it could not be written, and every JSON output
// survives names that are not UTF-8.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/report_file.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/background_process.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Background;
using gimbal::testing::Gimbalctl;
using gimbal::testing::Lines;
using gimbal::testing::ProcessRun;
using gimbal::testing::SampleFile;
using gimbal::testing::Slurp;
using gimbal::testing::TempDir;
using gimbal::testing::WaitFor;
using gimbalctl::ReportFile;
using nlohmann::json;
namespace fs = std::filesystem;

// One kind serves every test here. The sample's suffix and its contents are both made from it, so
// a test that builds a name itself must pass the same value or it names another file.
constexpr int kKind = 0x13;

// A tmpfs of a few pages mounted in `dir`, to fill up; skipped (by the
// caller) where mounting is not permitted.
class SmallFilesystem {
  public:
    // A refused mount does not throw. It leaves mounted() false and the reason in why(), which the
    // caller has to check before writing, since path() would then be a plain directory on the big
    // disk.
    explicit SmallFilesystem(const fs::path& dir) : path_(dir / "small") {
        fs::create_directory(path_);
        // With 4096-byte pages, 64k is sixteen of them, few enough for Fill to use up in a handful
        // of writes.
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_) why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallFilesystem() {
        // The lazy detach succeeds even while a file on the mount is open. Declare the TempDir
        // before this object: destructors run in reverse, so the mount is gone before the
        // directory's own destructor runs.
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const fs::path& path() const { return path_; }

    // Takes every free byte, then gives back `spare` of them.
    void Fill(std::size_t spare = 0) {
        // O_TRUNC drops an earlier filler, so a repeated Fill measures the free room anew instead
        // of adding to the old count.
        const int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(4096, 'x');
        off_t size = 0;
        // The loop ends when write fails for lack of room. Short writes are counted too, so size
        // is what the filler really holds.
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
        // Room comes back in whole pages, so spare is in effect rounded down: 4095 frees none,
        // 4096 one, and 9000 two. A spare larger than the filler makes the length negative, and
        // ftruncate then fails the test, as it does when open failed.
        if (ftruncate(fd, size - static_cast<off_t>(spare)) != 0) ADD_FAILURE() << "ftruncate";
        close(fd);
    }
    // The filler's descriptor is already closed, so removing the name gives the pages back at
    // once. Without a filler this does nothing.
    void Free() { fs::remove(Filler()); }

  private:
    std::string Filler() const { return (path_ / "filler").string(); }
    fs::path path_;
    bool mounted_ = false;
    std::string why_;
};

TEST(ReportFile, AFailedWriteLeavesNoPartLineAndTheNextLineIsTriedAfresh) {
    {
        SCOPED_TRACE("a device that is always full");
        // Every write to /dev/full fails with ENOSPC, which needs no mount. This part therefore
        // still runs where the rest of the test is skipped.
        ReportFile full(open("/dev/full", O_WRONLY | O_CLOEXEC), "/dev/full");
        EXPECT_EQ(full.Append("{}"), "cannot write the report /dev/full: No space left on device");
        EXPECT_TRUE(full.any_failed());
    }
    TempDir dir;
    SmallFilesystem disk(dir.path());
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = (disk.path() / "report.jsonl").string();
    std::string reason;
    const auto report = ReportFile::Open(path, &reason);
    ASSERT_NE(report, nullptr) << reason;
    // Append returns no value on success and the message on failure. This line must go out before
    // the disk is filled: its 8 bytes, newline included, claim the report's first page and leave
    // 4088 bytes free in it.
    ASSERT_EQ(report->Append(R"({"n":1})"), std::nullopt);
    EXPECT_FALSE(report->any_failed());

    // One page left: a longer line would go out in part.
    disk.Fill(4096);
    // The line is 8 + 12288 + 2 bytes, 12299 with its newline. The room is 4088 bytes in the
    // report's first page plus the 4096 spared, 8184 in all, so the write starts well and stops
    // midway.
    const std::string long_line = R"({"log":")" + std::string(3 * 4096, 'y') + R"("})";
    EXPECT_EQ(report->Append(long_line),
              "cannot write the report " + path + ": No space left on device");
    // The bytes that did fit must be gone again, or the next line would be glued to a fragment.
    EXPECT_EQ(Slurp(path), "{\"n\":1}\n");
    disk.Free();
    // The same object is used again without reopening: a failure must not stop later lines, and
    // the new line has to start right after the first one.
    EXPECT_EQ(report->Append(long_line), std::nullopt);
    EXPECT_EQ(Slurp(path), "{\"n\":1}\n" + long_line + "\n");
    // any_failed() does not reset on a later success, because the lost line stays lost.
    EXPECT_TRUE(report->any_failed()) << "the run still says a line was lost";
}

// Two stations on one report, on a disk that fills up: a line that goes out in
// part is taken back without taking another writer's line with it, so the
// file holds exactly the lines whose writes were said to succeed.
TEST(ReportFile, TwoWritersOnAFillingDiskNeverCutEachOthersLines) {
    TempDir dir;
    SmallFilesystem disk(dir.path());
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = (disk.path() / "report.jsonl").string();
    // The fixed seed repeats the sizes from run to run. How the two threads interleave still
    // varies, which is why there are many rounds.
    std::mt19937 random(7);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The report is emptied before the disk is filled. The other way round, the pages of the
        // last round's report would come free afterwards and add to the room Fill meant to leave.
        std::ofstream(path, std::ios::trunc).close();
        // Up to 9000 bytes means zero, one or two free pages. The eight lines carry 2400 to 24000
        // bytes of padding between them, so the room may run out at the first line, in the middle
        // or not at all.
        disk.Fill(std::uniform_int_distribution<std::size_t>(0, 9000)(random));
        std::vector<std::string> planned[2];
        // Writer and line number make all eight lines distinct, so the comparison below notices a
        // lost, doubled or mixed line even when two paddings have the same length.
        for (int who = 0; who < 2; ++who)
            for (int i = 0; i < 4; ++i)
                planned[who].push_back(json{
                    {"writer", who},
                    {"line", i},
                    {"pad",
                     std::string(std::uniform_int_distribution<std::size_t>(300, 3000)(random),
                                 'x')}}.dump());
        std::vector<std::string> written[2];
        std::latch start(2);
        const auto writer = [&](int who) {
            std::string reason;
            // Each thread opens the file for itself, as two separate stations would, so neither
            // can lean on a lock or an offset inside a shared ReportFile.
            const auto report = ReportFile::Open(path, &reason);
            // Both wait until the other has opened the report, so that their writes overlap. This
            // comes before the check for a failed open: a thread that returned without arriving
            // would leave the other waiting for ever.
            start.arrive_and_wait();
            if (!report) return ADD_FAILURE() << reason;
            // A thread touches only its own entries of planned and written, so no lock is needed.
            // Only lines that Append said went out are kept, and a failed one is not tried again.
            for (const std::string& line : planned[who])
                if (!report->Append(line)) written[who].push_back(line);
        };
        std::thread a(writer, 0);
        std::thread b(writer, 1);
        a.join();
        b.join();
        disk.Free();
        // A multiset, because the order in which the two writers' lines land is free, while a line
        // present twice must still count as wrong.
        std::multiset<std::string> expected(written[0].begin(), written[0].end());
        expected.insert(written[1].begin(), written[1].end());
        const std::string text = Slurp(path);
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "a part line is left";
        const std::vector<std::string> lines = Lines(text);
        EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expected);
        // One failing round is enough to show the sizes and the seed's round number; the rest
        // would only repeat the message.
        if (HasFailure()) break;
    }
}

TEST(ReportPath, RefusedWhenItIsTheFirmwareAPortOrNoRegularFile) {
    TempDir dir;
    const std::string firmware = dir.Write("fw.bin", {1, 2, 3});
    const fs::path link = dir.path() / "link.bin";
    fs::create_symlink(firmware, link);
    const fs::path hard = dir.path() / "hard.bin";
    // A hard link is a second name with nothing to resolve, so comparing resolved paths would miss
    // it. Only the identity of the file gives it away.
    fs::create_hard_link(firmware, hard);
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string report;
        std::string why;  // empty: accepted
    };
    // The port is refused as a port, not as a character device, so the port list has to win over
    // the file type. A path that does not exist yet is accepted, since the report may be created
    // there.
    const std::vector<Case> cases = {
        {firmware, "the report " + firmware + " is the firmware file; give another path"},
        {link.string(), "the report " + link.string() + " is the firmware file; give another path"},
        {hard.string(), "the report " + hard.string() + " is the firmware file; give another path"},
        {"/dev/ttyS0", "the report /dev/ttyS0 is a port"},
        {fifo, "the report " + fifo + " is a FIFO, not a regular file"},
        {dir.path().string(),
         "the report " + dir.path().string() + " is a directory, not a regular file"},
        {"/dev/null", "the report /dev/null is a character device, not a regular file"},
        {(dir.path() / "new.jsonl").string(), ""},
        {dir.Write("old.jsonl", {'{', '}', '\n'}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gimbalctl::ReportFileRefusal(c.report, firmware, {"/dev/ttyS0"}), c.why)
            << c.report;
}

// Each would wait for ever on a FIFO or act on a device that is no port; all
// are refused at once, with their reason, and touch nothing.
TEST(Refusals, HangingOrHarmfulPathsAreRefusedAtOnce) {
    TempDir dir;
    const std::string firmware = SampleFile(dir, kKind);
    const std::string original = Slurp(firmware);
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string alias = (dir.path() / "alias.tuvo").string();
    fs::create_symlink(firmware, alias);
    // Nothing in the directory has such a name, so station finds no port. The refusal has to come
    // before it starts waiting for one.
    const std::string none = (dir.path() / "none*").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // The status tells which argument was refused: 2 for the report, 3 for the firmware file, 4
    // for the port. The firmware is also given through its alias, as the report and as the file
    // itself.
    const std::vector<Case> cases = {
        {{"info", fifo}, 3, fifo + " is a FIFO, not a firmware file"},
        {{"info", "--json", dir.path().string()}, 3, " is a directory, not a firmware file"},
        {{"flash", "--port", "sim", fifo}, 3, fifo + " is a FIFO, not a firmware file"},
        {{"flash", "--port", "sim", "--port", "sim", fifo}, 3, "is a FIFO, not a firmware file"},
        {{"station", "--match", none, fifo}, 3, fifo + " is a FIFO, not a firmware file"},
        {{"flash", "--port", fifo, firmware}, 4, fifo + " is a FIFO, not a serial port"},
        {{"calibrate", "--port", "/dev/null", "read-version"},
         4,
         "/dev/null is a character device of no terminal driver, not a serial port"},
        {{"flash", "--port", "sim", "--report", fifo, firmware},
         2,
         "is a FIFO, not a regular file"},
        {{"station", "--match", none, "--report", fifo, firmware}, 2, "is a FIFO"},
        {{"flash", "--port", "sim", "--report", alias, firmware}, 2, "is the firmware file"},
        {{"flash", "--port", "sim", "--port", "sim", "--report", firmware, alias},
         2,
         "is the firmware file"},
        {{"station", "--match", none, "--report", "/dev/full", firmware},
         2,
         "the report /dev/full is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += arg + " ";
        SCOPED_TRACE(command);
        // Run in the background so that the wait can be limited: a command stuck on a FIFO then
        // fails its case instead of hanging the whole test.
        Background run(dir, c.args);
        // Generous for a loaded machine; a FIFO would block for ever.
        EXPECT_EQ(run.Wait(10s), c.status) << run.err();
        EXPECT_NE(run.err().find(c.said), std::string::npos) << run.err();
    }
    // Several cases offer the firmware as the report. Comparing its bytes after all of them shows
    // that none was truncated or appended to before the refusal.
    EXPECT_EQ(Slurp(firmware), original);
}

// A report on a full file system: the line is lost, said with the file and the
// reason, the next unit's line is written once there is room again, and the
// run ends with 5 although every unit completed.
TEST(Refusals, AReportThatCannotBeWrittenEndsWithFiveAndLaterLinesAreWritten) {
    TempDir dir;
    SmallFilesystem disk(dir.path());
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string file = SampleFile(dir, kKind);
    const std::string report = (disk.path() / "report.jsonl").string();
    // Created while there is room, so that what fails later is the writing of a line and not the
    // making of the file.
    std::ofstream(report).close();
    const std::string said =
        "gimbalctl: cannot write the report " + report + ": No space left on device";
    // No spare here: even the first byte of an empty report needs a new page, so not a single byte
    // of a line can go out.
    disk.Fill();
    {
        SCOPED_TRACE("one port");
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", "sim", "--pace", "0", "--report", report, file});
        EXPECT_EQ(run.status, 5) << run.err;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_EQ(Slurp(report), "");
    }
    SCOPED_TRACE("station");
    const fs::path links = dir.path() / "links";
    fs::create_directory(links);
    // Started before any link exists, so each gimbal turns up as a newly connected unit. With a
    // count of 2 the run has to end by itself after the second, which the final Wait relies on.
    Background station(dir, {"station", "--match", (links / "g*").string(), "--count", "2",
                             "--pace", "0", "--report", report, file});
    std::string reason;
    auto first = gimbal::sim::SimulatedGimbal::Start({}, &reason, (links / "g1").string());
    ASSERT_NE(first, nullptr) << reason;
    // The disk must stay full until the loss of g1's line has been reported. Freed sooner, that
    // line could still be written and the report would hold two.
    ASSERT_TRUE(WaitFor([&] { return station.err().find(said) != std::string::npos; }))
        << station.err();
    // Room is made before g2 appears, so its line cannot meet the full disk.
    disk.Free();
    auto second = gimbal::sim::SimulatedGimbal::Start({}, &reason, (links / "g2").string());
    ASSERT_NE(second, nullptr) << reason;
    EXPECT_EQ(station.Wait(20s), 5) << station.err();
    const std::vector<std::string> lines = Lines(Slurp(report));
    // One line, and it is g2's: the lost line is not kept back and written later.
    ASSERT_EQ(lines.size(), 1u);
    const json line = json::parse(lines[0]);
    EXPECT_EQ(line["port"], (links / "g2").string());
    EXPECT_EQ(line["result"], "complete");
}

// File and port names are whatever bytes the file system holds.
TEST(Json, NamesThatAreNotUtf8AreReplacedNotFatal) {
    TempDir dir;
    // The bytes 0xFE and 0xFF occur nowhere in valid UTF-8, so no decoder can take this name as it
    // stands.
    const std::string bad = (dir.path() / "\xfe\xff-missing").string();
    // This file exists and its contents are good; only the name is not UTF-8. It lets the success
    // path be checked as well as the errors.
    const std::string legal =
        dir.Write("\xff\xfe" + std::string(gimbal::sim::SampleFirmwareSuffix(kKind)),
                  gimbal::sim::MakeSampleFirmware(kKind));
    const std::string report = (dir.path() / "report.jsonl").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string document;  // the output to parse: "out" or "report"
    };
    // The info output must be JSON even when the file is missing and the status is 3. In the last
    // case one port of two cannot be opened, hence status 1 with a line for each.
    const std::vector<Case> cases = {
        {{"info", "--json", bad + ".bin"}, 3, "out"},
        {{"info", "--json", legal}, 0, "out"},
        {{"flash", "--port", bad, "--port", "sim", "--pace", "0", "--report", report, legal},
         1,
         "report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ProcessRun run = Gimbalctl(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string text = run.out;
        if (c.document == "report") {
            // Both lines name the firmware file, whose name has the bad bytes, so the first line
            // serves whichever port finished first.
            const std::vector<std::string> lines = Lines(Slurp(report));
            ASSERT_EQ(lines.size(), 2u);
            text = lines[0];
        }
        // These three bytes are U+FFFD in UTF-8. Looking for them shows that the name was replaced
        // and not just left out, which the parse check alone would let pass.
        EXPECT_NE(text.find("\xef\xbf\xbd"), std::string::npos) << "U+FFFD in " << text;
        EXPECT_TRUE(json::accept(text)) << text;
    }
}

// The report names the firmware file as an absolute path, whatever was typed.
TEST(ReportLine, NamesTheFirmwareByItsAbsolutePath) {
    TempDir dir;
    SampleFile(dir, kKind);
    const std::string name = "sample" + std::string(gimbal::sim::SampleFirmwareSuffix(kKind));
    // The report and the firmware are both given as bare names. The report is then read from the
    // temporary directory, so the command has to run there.
    Background run(dir, {"flash", "--port", "sim", "--port", "sim", "--pace", "0", "--report",
                         "report.jsonl", name});
    EXPECT_EQ(run.Wait(30s), 0) << run.err();
    const std::vector<std::string> lines = Lines(Slurp(dir.path() / "report.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(json::parse(lines[0])["file"], (dir.path() / name).string());
    EXPECT_TRUE(json::parse(lines[0])["reason"].is_null());
}

// A line goes out in one write: a station killed at any moment leaves a
// report whose every line parses. Seeded, so a failure repeats.
TEST(ReportFile, EveryLineParsesWhereverTheStationIsKilled) {
    TempDir dir;
    const std::string file = SampleFile(dir, kKind);
    const std::string report = (dir.path() / "report.jsonl").string();
    const fs::path links = dir.path() / "links";
    fs::create_directory(links);
    // Gimbals that keep the lines coming: quick ones, and one with a long log.
    std::vector<std::unique_ptr<gimbal::sim::SimulatedGimbal>> gimbals;
    // The gimbals outlive every station below, so each new station finds all four links already
    // there and starts work at once.
    for (int i = 0; i < 4; ++i) {
        gimbal::sim::SimulationOptions options;
        options.paced = false;
        if (i == 3) options.refuse = 1;
        std::string reason;
        gimbals.push_back(gimbal::sim::SimulatedGimbal::Start(
            options, &reason, (links / ("g" + std::to_string(i))).string()));
        ASSERT_NE(gimbals.back(), nullptr) << reason;
    }
    // The moments run from 0 ms, before a station can have written anything, to 1500 ms, when
    // lines should be coming in.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> moment_ms(0, 1500);
    std::size_t lines_seen = 0;
    // The report is kept between kills, so later stations append to what a killed one left. A
    // fragment would also spoil the line that follows it.
    for (int kill = 0; kill < 20; ++kill) {
        Background station(dir, {"station", "--match", (links / "g*").string(), "--pace", "0",
                                 "--report", report, file});
        std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
        // SIGKILL cannot be caught, so the station gets no chance to tidy up: the file has to be
        // whole at every moment.
        station.Signal(SIGKILL);
        // Waiting until the process is gone means nobody is still writing when the report is read.
        station.Wait(5s);
        const std::string text = Slurp(report);
        // A line cut just before its newline would still parse, so the ending is checked
        // separately.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "after kill " << kill;
        for (const std::string& line : Lines(text))
            EXPECT_TRUE(json::accept(line)) << "after kill " << kill << ": " << line;
        // The file only grows, so the last count is the total over all the runs.
        lines_seen = Lines(text).size();
    }
    EXPECT_GT(lines_seen, 0u) << "the kills came before any line: no line was at stake";
}

}  // namespace
