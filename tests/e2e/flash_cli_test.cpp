// `gimbalctl flash` and `gimbalctl info` as a user runs them: the binary,
// through the real serial code, against a simulated gimbal on a
// pseudo-terminal (`--port sim`, or one this test holds so it can read what
// the boards stored and make the gimbal refuse, fall silent or fail).
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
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
using gimbal::testing::Slurp;
using gimbal::testing::TempDir;

// A table's way of setting up its held gimbal, as the simulator's options.
gimbal::sim::SimulationOptions OptionsFrom(
    const std::function<void(gimbal::sim::SimulationOptions&)>& set_up) {
    // set_up must hold a callable, since calling an empty std::function throws
    // std::bad_function_call; the tables below therefore test their field before they come here.
    // Fields that set_up leaves alone keep the simulator's defaults.
    gimbal::sim::SimulationOptions options;
    set_up(options);
    return options;
}

// The five lines that open a successful English log, compared character for character, so the
// empty entries, the padding after 1.005 and the ellipsis characters all count. The Chinese test
// relies on the same positions: hardware version at index 1, start of download at index 4.
const char* const kVersionLines[] = {"", "Hardware Ver.:1.005   ", "Firmware Ver.:2.010", "",
                                     "Start download firmware……"};

// ------------------------------------------------------------------- flash

TEST(FlashCli, EveryKindReachesTheBoardsIntact) {
    // boards_done holds the boards in the order their success lines must appear. The comparison is
    // ordered, so ID3 before ID2 is part of what is tested.
    struct Case {
        int kind;
        std::vector<std::string> boards_done;
    };
    const Case cases[] = {
        {3, {"ID3", "ID2", "ID1"}},    {2, {"ID2", "ID1"}},           {0x11, {"ID3"}},
        {0x12, {"ID3", "ID2", "ID1"}}, {0x13, {"ID3", "ID2", "ID1"}},
    };
    // Each kind gets its own folder and its own gimbal, so an image stored for an earlier kind
    // cannot satisfy the check of a later one.
    for (const Case& c : cases) {
        // std::to_string prints decimal, so a failure of kind 0x11 is traced as "kind 17" and one
        // of 0x13 as "kind 19".
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        TempDir dir;
        HeldGimbal gimbal;
        const std::string file = SampleFile(dir, c.kind);
        // A pace of 0 milliseconds takes out the wait between packets, which keeps five complete
        // upgrades short. The gimbal must stay alive past this call, because its stored images are
        // read afterwards.
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--pace", "0", file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "no terminal: only the log, on standard output";

        // Builds the whole log except its closing time. For kind 3 that is 5 opening lines, 3
        // board lines and 1 completion line, 9 in all, so 10 lines are expected on standard
        // output.
        std::vector<std::string> expected(std::begin(kVersionLines), std::end(kVersionLines));
        for (const std::string& board : c.boards_done)
            expected.push_back("-----" + board + " Upgrade successfully！-----");
        expected.push_back("-----Firmware upgrade Complete -----");
        std::vector<std::string> lines = Lines(run.out);
        // This has to be an ASSERT: lines.back() and pop_back() below are undefined on an empty
        // vector. A wrong count ends the whole test, so the remaining kinds are not run.
        ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
        // The closing time differs on each run, so only its shape is checked. regex_match must
        // cover the entire line, so stray text around the time fails as well.
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
            << lines.back();
        // With the time removed, what remains can be compared exactly.
        lines.pop_back();
        EXPECT_EQ(lines, expected);

        // The local variable named gimbal does not hide the namespace here, because lookup of a
        // name before :: considers only namespaces, types and templates.
        const Bytes bytes = gimbal::testing::Bytes(gimbal::sim::MakeSampleFirmware(c.kind));
        // All three boards are compared, including those the log does not mention: for kind 0x11
        // only ID3 reports success, yet ID1 and ID2 must also hold what ExpectedBoardImage gives
        // for them.
        for (int board = 1; board <= 3; ++board)
            EXPECT_EQ(gimbal.Stored(board), gimbal::sim::ExpectedBoardImage(bytes, c.kind, board))
                << "ID" << board;
    }
}

// Uses the simulator inside the binary, chosen by "--port sim", so there is no held gimbal whose
// stored images could be read; only the translated log is checked.
TEST(FlashCli, BuiltInSimulatorInChinese) {
    TempDir dir;
    const ProcessRun run = Gimbalctl(
        dir, {"flash", "--port", "sim", "--pace", "0", "--lang", "zh", SampleFile(dir, 0x11)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Kind 0x11 updates one board, so 5 opening lines, 1 board line, 1 completion line and the
    // closing time make 8. The ASSERT also keeps the fixed indexes below in range.
    ASSERT_GE(lines.size(), 8u) << run.out;
    EXPECT_EQ(lines[1], "硬件版本：1.005");
    EXPECT_EQ(lines[4], "开始下载固件......");
    EXPECT_EQ(lines[5], "-----ID3 升级完成-----");
    EXPECT_EQ(lines[6], "-----固件升级完成-----");
}

// The statuses fall into four groups: 1 for an upgrade that started and failed, 2 for wrong usage,
// 3 for a file that cannot be used and 4 for a port that cannot be opened.
TEST(FlashCli, FailuresHaveTheirExitStatus) {
    struct Case {
        const char* label;
        // A gimbal this test holds, made with these options, stands for
        // "{gimbal}"; "{good}", "{bad}", "{missing}" and "{no-port}" are paths.
        std::function<void(gimbal::sim::SimulationOptions&)> gimbal;
        // A placeholder is replaced only when it is the entire argument; one embedded in a longer
        // string would reach the program unchanged.
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;  // the last lines of standard output
        // When this is false and `out` is empty, standard output is not checked at all.
        bool whole_out;                // `out` is all of it
        // Null leaves standard error unchecked; it does not demand that it be empty.
        const char* err;               // part of standard error
        bool err_first;                // `err` starts it
    };
    // Inserts the option after the first three arguments, so "flash --port X FILE" becomes "flash
    // --port X --pace 0 FILE". The list must have at least three entries, or begin() + 3 is out of
    // range. It works on its own copy.
    const auto pace0 = [](std::vector<std::string> args) {
        args.insert(args.begin() + 3, {"--pace", "0"});
        return args;
    };
    const Case cases[] = {
        {"refused",
         [](auto& o) { o.refuse = 2; },
         pace0({"flash", "--port", "{gimbal}", "{good}"}),
         1,
         {"Connection timeout,please try again!"},
         false,
         nullptr,
         false},
        {"erase failure",
         [](auto& o) { o.erase_fail_board = 2; },
         pace0({"flash", "--port", "{gimbal}", "{good}"}),
         1,
         {"        ID2 flash Wipe_Fail, Please upgrade again!"},
         false,
         nullptr,
         false},
        // The connect timer's five seconds, at the default pace (timed on
        // the virtual clock in flash_exit_test).
        {"silent",
         [](auto& o) { o.silent = true; },
         {"flash", "--port", "{gimbal}", "{good}"},
         1,
         {"Connection timeout,please try again!"},
         false,
         nullptr,
         false},
        {"illegal file",
         nullptr,
         pace0({"flash", "--port", "sim", "{bad}"}),
         3,
         {"", "Error : Illegal file！Please check again!"},
         true,
         nullptr,
         false},
        {"unreadable file",
         nullptr,
         {"flash", "--port", "sim", "{missing}"},
         3,
         {},
         false,
         "gimbalctl: File Open Error!\n",
         true},
        {"missing port",
         nullptr,
         {"flash", "--port", "{no-port}", "{good}"},
         4,
         {},
         false,
         "gimbalctl: -----Open serial fail-----\n",
         false},
        {"usage: no port", nullptr, {"flash", "{good}"}, 2, {}, false, nullptr, false},
        {"usage: bad pace",
         nullptr,
         {"flash", "--port", "sim", "--pace", "fast", "{good}"},
         2,
         {},
         false,
         nullptr,
         false},
    };
    TempDir dir;
    // This buffer is a complete, legal file. Only the copy written as bad.bin leaves out the last
    // byte, and that one missing byte is enough for the file to be refused.
    const Bytes bad = gimbal::sim::MakeSampleFirmware(3);
    // The good file is of kind 0x13, which includes board ID2, so the case that makes board 2 fail
    // its erase really gets there. The last two paths are never created in the temporary folder,
    // so opening them fails.
    const std::map<std::string, std::string> paths = {
        {"{good}", SampleFile(dir, 0x13)},
        {"{bad}", dir.Write("bad.bin", Bytes(bad.begin(), bad.end() - 1))},
        {"{missing}", (dir.path() / "missing.bin").string()},
        {"{no-port}", (dir.path() / "ttyNONE").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Filled only for cases that need a held gimbal, and destroyed at the end of the
        // iteration, so it outlives the process started below but is not shared between cases.
        std::optional<HeldGimbal> held;
        if (c.gimbal) held.emplace(OptionsFrom(c.gimbal));
        std::vector<std::string> args = c.args;
        // The gimbal's path is known only once it has been created, so the substitution has to
        // come after the emplace above. A case that uses "{gimbal}" must also set its gimbal
        // field, because held is dereferenced here without a test.
        for (std::string& arg : args)
            if (arg == "{gimbal}")
                arg = held->path();
            else if (const auto it = paths.find(arg); it != paths.end())
                arg = it->second;
        const ProcessRun run = Gimbalctl(dir, args);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        if (c.whole_out) {
            EXPECT_EQ(lines, c.out);
        } else if (!c.out.empty()) {
            // Guards the iterator arithmetic below, which would otherwise step in front of the
            // first line.
            ASSERT_GE(lines.size(), c.out.size()) << run.out;
            // Compares just the tail: with one expected line, that is the range from end() - 1 to
            // end(). A failed run therefore has to end with its message, with no closing time
            // after it. std::ssize gives a signed count for the subtraction.
            EXPECT_EQ(std::vector<std::string>(lines.end() - std::ssize(c.out), lines.end()), c.out)
                << run.out;
        }
        // A position of 0 means that standard error starts with the text, while anything but npos
        // means that it occurs somewhere.
        if (c.err != nullptr) {
            const auto at = run.err.find(c.err);
            EXPECT_TRUE(c.err_first ? at == 0 : at != std::string::npos) << run.err;
        }
    }
}

// One port, as a plain flash has always shown it: each end said once on
// standard error, in full, with no port in front of a line and no summary
// line; the report gets the run's line, or stays empty when the file was
// refused before any port was touched.
TEST(FlashCli, OnePortSaysHowItEndedExactlyOnce) {
    struct Case {
        const char* label;
        std::function<void(gimbal::sim::SimulationOptions&)> gimbal;  // null: no gimbal held
        const char* port;  // "{gimbal}", or a path under the test's folder
        const char* file;  // "good", "bad" or "missing"
        int status;
        const char* err;     // all of standard error; "{port}" is the port given
        const char* result;  // the report line's result; null: no line
    };
    // The texts include the operating system's own wording, such as system error 6 for ENXIO on
    // Linux, and they are compared whole, so a change of a single character in the program's
    // message shows up here.
    const Case cases[] = {
        {"complete", [](auto&) {}, "{gimbal}", "good", 0, "", "complete"},
        {"refused", [](auto& o) { o.refuse = 2; }, "{gimbal}", "good", 1,
         "gimbalctl: the gimbal refused the upgrade (answer 2)\n", "refused"},
        {"erase failure", [](auto& o) { o.erase_fail_board = 2; }, "{gimbal}", "good", 1,
         "gimbalctl: board ID2 could not erase its flash\n", "erase-failure"},
        {"device lost", [](auto& o) { o.hangup_after = 3000; }, "{gimbal}", "good", 1,
         "gimbalctl: the gimbal was disconnected during the upgrade: {port}: the device went "
         "away (unplugged or switched off): No such device or address (system error 6)\n",
         "device-lost"},
        {"missing port", nullptr, "ttyNONE", "good", 4,
         "gimbalctl: -----Open serial fail-----\n  {port}: No such file or directory\n  the "
         "device is not connected; press Search Serial to refresh the list\n",
         "open-failed"},
        {"illegal file", nullptr, "ttyNONE", "bad", 3,
         "gimbalctl: the file is not a firmware file for this gimbal\n", nullptr},
        {"missing file", nullptr, "ttyNONE", "missing", 3,
         "gimbalctl: File Open Error!\n  No such file or directory\n", nullptr},
    };
    TempDir dir;
    const Bytes good = gimbal::sim::MakeSampleFirmware(3);
    // As in the table above, the bad file is the good one without its last byte, and the missing
    // one is never written.
    const std::map<std::string, std::string> files = {
        {"good", dir.Write("fw.tuvo", good)},
        {"bad", dir.Write("bad.tuvo", Bytes(good.begin(), good.end() - 1))},
        {"missing", (dir.path() / "missing.bin").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<HeldGimbal> held;
        if (c.gimbal) held.emplace(OptionsFrom(c.gimbal));
        // Without a held gimbal the port is a path in the temporary folder where nothing exists.
        // The file cases use it too, and they expect status 3 rather than 4, which shows that the
        // file is judged before the port is opened.
        const std::string port = held ? held->path() : (dir.path() / c.port).string();
        // Named after the case, so the count of report lines below cannot include a line from an
        // earlier run.
        const std::string report = (dir.path() / (std::string(c.label) + ".jsonl")).string();
        const ProcessRun run = Gimbalctl(
            dir, {"flash", "--port", port, "--pace", "0", "--report", report, files.at(c.file)});
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string err = c.err;
        // The 6 is the length of "{port}". Only the first occurrence is replaced, which is enough
        // because no expected text has more than one.
        if (const std::size_t at = err.find("{port}"); at != std::string::npos)
            err.replace(at, 6, port);
        // Equality, not a search, is what proves that the reason is said only once and that no
        // summary follows it.
        EXPECT_EQ(run.err, err);
        // rfind with position 0 can match only at the very start, so a port mentioned later in a
        // line would be accepted.
        for (const std::string& line : Lines(run.out))
            EXPECT_NE(line.rfind(port, 0), 0u) << "no port in front: " << line;
        const std::vector<std::string> lines = Lines(Slurp(report));
        // Tells an empty report from one that was never created, which matters for the refused
        // files whose report must exist without a line.
        EXPECT_TRUE(std::filesystem::exists(report)) << "opened before the file was read";
        if (c.result == nullptr) {
            EXPECT_TRUE(lines.empty()) << Slurp(report);
            continue;
        }
        // Needed before front() below, and it also shows that one run adds exactly one line.
        ASSERT_EQ(lines.size(), 1u) << Slurp(report);
        const auto line = nlohmann::json::parse(lines.front());
        EXPECT_EQ(line["port"], port);
        EXPECT_EQ(line["result"], c.result);
        EXPECT_EQ(line["exit"], c.status);
    }
}

// On a terminal, standard error carries the bar; the log stays on standard output.
TEST(FlashCli, ProgressBarOnlyOnATerminal) {
    TempDir dir;
    // The final argument runs the program with a terminal; the other calls leave it out and get no
    // bar.
    const ProcessRun run =
        Gimbalctl(dir, {"flash", "--port", "sim", "--pace", "0", SampleFile(dir, 0x13)}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("] 100%"), std::string::npos) << run.err;
    // Matches text such as "12.5 KiB/s  0:03 left": a rate with at most one decimal, two spaces,
    // then minutes and two-digit seconds. The figures depend on the machine's speed, so only their
    // form is fixed.
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(\d+(\.\d)? (KiB|B)/s  \d+:\d\d left)")))
        << run.err;
    // The bar is what prints a percentage, so a percent sign here would mean that it had leaked
    // into the log.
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
    // An image of exactly 1056 bytes counts as one packet, the boundary at which a wrong rounding
    // would give two.
    EXPECT_NE(run.out.find("ID2:        1056 bytes, 1 packet from offset 2129"), std::string::npos);

    // Ten zero bytes under the .tuvo suffix are still refused, so the content decides and not the
    // name. The message goes to standard output, as it does for flash.
    run = Gimbalctl(dir, {"info", dir.Write("x.tuvo", Bytes(10, 0))});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"", "Error : Illegal file！Please check again!"}));

    run = Gimbalctl(dir, {"info", (dir.path() / "missing.bin").string()});
    EXPECT_EQ(run.status, 3);
    // Leaving out the file is a usage error with status 2, unlike naming a file that does not
    // exist, which gives 3.
    EXPECT_EQ(Gimbalctl(dir, {"info"}).status, 2);
}

}  // namespace
