// `gimbalctl flash` and `gimbalctl info` as a user runs them: the binary,
// through the real serial code, against a simulated gimbal on a
// pseudo-terminal (`--port sim`, or one this test holds so it can read what
// the boards stored and make the gimbal refuse, fall silent or fail).
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

const char* const kVersionLines[] = {"", "Hardware Ver.:1.005   ", "Firmware Ver.:2.010", "",
                                     "Start download firmware……"};

// ------------------------------------------------------------------- flash

TEST(FlashCli, EveryKindReachesTheBoardsIntact) {
    struct Case {
        int kind;
        std::vector<std::string> boards_done;
    };
    const Case cases[] = {
        {3, {"ID3", "ID2", "ID1"}},    {2, {"ID2", "ID1"}},           {0x11, {"ID3"}},
        {0x12, {"ID3", "ID2", "ID1"}}, {0x13, {"ID3", "ID2", "ID1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        TempDir dir;
        HeldGimbal gimbal;
        const std::string file = SampleFile(dir, c.kind);
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--pace", "0", file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "no terminal: only the log, on standard output";

        std::vector<std::string> expected(std::begin(kVersionLines), std::end(kVersionLines));
        for (const std::string& board : c.boards_done)
            expected.push_back("-----" + board + " Upgrade successfully！-----");
        expected.push_back("-----Firmware upgrade Complete -----");
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
            << lines.back();
        lines.pop_back();
        EXPECT_EQ(lines, expected);

        const Bytes bytes = gimbal::testing::Bytes(gimbal::sim::MakeSampleFirmware(c.kind));
        for (int board = 1; board <= 3; ++board)
            EXPECT_EQ(gimbal.Stored(board), gimbal::sim::ExpectedBoardImage(bytes, c.kind, board))
                << "ID" << board;
    }
}

TEST(FlashCli, BuiltInSimulatorInChinese) {
    TempDir dir;
    const ProcessRun run = Gimbalctl(
        dir, {"flash", "--port", "sim", "--pace", "0", "--lang", "zh", SampleFile(dir, 0x11)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 8u) << run.out;
    EXPECT_EQ(lines[1], "硬件版本：1.005");
    EXPECT_EQ(lines[4], "开始下载固件......");
    EXPECT_EQ(lines[5], "-----ID3 升级完成-----");
    EXPECT_EQ(lines[6], "-----固件升级完成-----");
}

TEST(FlashCli, FailuresHaveTheirExitStatus) {
    TempDir dir;
    const std::string good = SampleFile(dir, 0x13);
    {
        SCOPED_TRACE("refused");
        gimbal::sim::SimulationOptions options;
        options.refuse = 2;
        HeldGimbal gimbal(options);
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--pace", "0", good});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.out).back(), "Connection timeout,please try again!");
    }
    {
        SCOPED_TRACE("erase failure");
        gimbal::sim::SimulationOptions options;
        options.erase_fail_board = 2;
        HeldGimbal gimbal(options);
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--pace", "0", good});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.out).back(), "        ID2 flash Wipe_Fail, Please upgrade again!");
    }
    {
        SCOPED_TRACE("silent");
        gimbal::sim::SimulationOptions options;
        options.silent = true;
        HeldGimbal gimbal(options);
        const auto start = std::chrono::steady_clock::now();
        const ProcessRun run = Gimbalctl(dir, {"flash", "--port", gimbal.path(), good});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.out).back(), "Connection timeout,please try again!");
        EXPECT_GE(std::chrono::steady_clock::now() - start, 5s)
            << "the connect timer's five seconds";
    }
    {
        SCOPED_TRACE("illegal file");
        Bytes bad = gimbal::sim::MakeSampleFirmware(3);
        const std::string path = dir.Write("bad.bin", Bytes(bad.begin(), bad.end() - 1));
        const ProcessRun run = Gimbalctl(dir, {"flash", "--port", "sim", "--pace", "0", path});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(Lines(run.out),
                  (std::vector<std::string>{"", "Error : Illegal file！Please check again!"}));
    }
    {
        SCOPED_TRACE("unreadable file");
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", "sim", (dir.path() / "missing.bin").string()});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err.rfind("gimbalctl: File Open Error!\n", 0), 0u) << run.err;
    }
    {
        SCOPED_TRACE("missing port");
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", (dir.path() / "ttyNONE").string(), good});
        EXPECT_EQ(run.status, 4);
        EXPECT_NE(run.err.find("gimbalctl: -----Open serial fail-----\n"), std::string::npos)
            << run.err;
    }
    {
        SCOPED_TRACE("usage");
        EXPECT_EQ(Gimbalctl(dir, {"flash", good}).status, 2);
        EXPECT_EQ(Gimbalctl(dir, {"flash", "--port", "sim", "--pace", "fast", good}).status, 2);
    }
}

// On a terminal, standard error carries the bar; the log stays on standard output.
TEST(FlashCli, ProgressBarOnlyOnATerminal) {
    TempDir dir;
    const ProcessRun run =
        Gimbalctl(dir, {"flash", "--port", "sim", "--pace", "0", SampleFile(dir, 0x13)}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("] 100%"), std::string::npos) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(\d+(\.\d)? (KiB|B)/s  \d+:\d\d left)")))
        << run.err;
    EXPECT_EQ(run.out.find('%'), std::string::npos);
    EXPECT_NE(run.out.find("-----Firmware upgrade Complete -----"), std::string::npos);
}

// -------------------------------------------------------------------- info

TEST(InfoCli, DescribesALegalFileAndRefusesAnIllegalOne) {
    TempDir dir;
    ProcessRun run = Gimbalctl(dir, {"info", SampleFile(dir, 0x13)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("kind:       0x13 (three images, board count 3)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("versions:   hardware 1.005, firmware 2.010"), std::string::npos);
    EXPECT_NE(run.out.find("ID2:        1056 bytes, 1 packet from offset 2129"), std::string::npos);

    run = Gimbalctl(dir, {"info", dir.Write("x.tuvo", Bytes(10, 0))});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"", "Error : Illegal file！Please check again!"}));

    run = Gimbalctl(dir, {"info", (dir.path() / "missing.bin").string()});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(Gimbalctl(dir, {"info"}).status, 2);
}

}  // namespace
