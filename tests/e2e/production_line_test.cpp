// Many gimbals from one gimbalctl: flash with several ports, and the station
// that flashes each port as it appears, with their JSON Lines reports. The
// binary runs as a user runs it; the simulated gimbals are held by the test.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/background_process.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"
#include "tests/support/stuck_gimbal.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Background;
using gimbal::testing::Bytes;
using gimbal::testing::Gimbalctl;
using gimbal::testing::HeldGimbal;
using gimbal::testing::Lines;
using gimbal::testing::ProcessRun;
using gimbal::testing::SampleFile;
using gimbal::testing::Slurp;
using gimbal::testing::StuckGimbal;
using gimbal::testing::TempDir;
using gimbal::testing::WaitFor;
using nlohmann::json;

constexpr int kKind = 0x13;

std::vector<json> ReportLines(const std::string& path) {
    std::vector<json> lines;
    for (const std::string& line : Lines(Slurp(path))) lines.push_back(json::parse(line));
    return lines;
}

// The lines of `out` that start with "PORT: ", without the prefix, in order.
std::vector<std::string> LinesOf(const std::string& out, const std::string& port) {
    std::vector<std::string> mine;
    const std::string prefix = port + ": ";
    for (const std::string& line : Lines(out))
        if (line.rfind(prefix, 0) == 0) mine.push_back(line.substr(prefix.size()));
    return mine;
}

void ExpectFileFacts(const json& line, const std::string& file) {
    EXPECT_EQ(line["file"], file);
    EXPECT_EQ(line["kind"], "0x13");
    EXPECT_EQ(line["hardware"], "1.005");
    EXPECT_EQ(line["firmware"], "2.010");
    EXPECT_TRUE(std::regex_match(line["sha256"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_TRUE(std::regex_match(line["started"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_GE(line["seconds"].get<double>(), 0.0);
}

// Parked until the core delivers typed upgrade results (OnUpgradeEnded):
// without them a refusal cannot be told from a time-out.
TEST(FlashPorts, EightGimbalsTwoFaultyEachKeepsItsOwnRun) {
    TempDir dir;
    const std::string file = SampleFile(dir, kKind);
    const std::string report = (dir.path() / "report.jsonl").string();
    std::vector<std::unique_ptr<HeldGimbal>> gimbals;
    std::vector<std::string> args = {"flash", "--pace", "0", "--report", report};
    std::map<std::string, std::string> expected;  // port -> result
    for (int i = 0; i < 8; ++i) {
        gimbal::sim::SimulationOptions options;
        std::string result = "complete";
        if (i == 2) {
            options.refuse = 1;
            result = "refused";
        }
        if (i == 5) {
            options.hangup_after = 1500;  // inside the first board's image
            result = "device-lost";
        }
        gimbals.push_back(std::make_unique<HeldGimbal>(options));
        expected[gimbals.back()->path()] = result;
        args.push_back("--port");
        args.push_back(gimbals.back()->path());
    }
    args.push_back(file);
    const ProcessRun run = Gimbalctl(dir, args);
    EXPECT_EQ(run.status, 1) << run.err;

    const Bytes bytes = gimbal::sim::MakeSampleFirmware(kKind);
    for (std::size_t i = 0; i < gimbals.size(); ++i) {
        if (i == 2 || i == 5) continue;
        for (int board = 1; board <= 3; ++board)
            EXPECT_EQ(gimbals[i]->Stored(board),
                      gimbal::sim::ExpectedBoardImage(bytes, kKind, board))
                << "gimbal " << i << " ID" << board;
    }

    const std::vector<json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 8u);
    std::map<std::string, std::string> results;
    for (const json& line : lines) {
        const std::string port = line["port"];
        SCOPED_TRACE(port);
        results[port] = line["result"];
        EXPECT_EQ(line["exit"], line["result"] == "complete" ? 0 : 1);
        ExpectFileFacts(line, file);
        // A pseudo-terminal has no USB identity: every field is there, null.
        EXPECT_EQ(line["device"], json::parse(R"({"vendor_id": null, "product_id": null,
            "serial": null, "manufacturer": null, "product": null})"));
        if (line["result"] == "complete")
            EXPECT_TRUE(line["reason"].is_null());
        else
            EXPECT_TRUE(line["reason"].is_string() && !line["reason"].get<std::string>().empty())
                << line["reason"];
        // Standard output holds the same lines, in the port's own order.
        const std::vector<std::string> log = line["log"];
        EXPECT_EQ(LinesOf(run.out, port), log);
        ASSERT_GE(log.size(), 5u);
        EXPECT_EQ(log[1], "Hardware Ver.:1.005   ");
        EXPECT_EQ(log[4], "Start download firmware……");
        if (line["result"] == "complete") {
            ASSERT_EQ(log.size(), 10u);
            EXPECT_EQ(log[5], "-----ID3 Upgrade successfully！-----");
            EXPECT_EQ(log[6], "-----ID2 Upgrade successfully！-----");
            EXPECT_EQ(log[7], "-----ID1 Upgrade successfully！-----");
            EXPECT_EQ(log[8], "-----Firmware upgrade Complete -----");
        }
    }
    EXPECT_EQ(results, expected);
    // Every output line belongs to a port.
    std::size_t prefixed = 0;
    for (const auto& [port, result] : expected) prefixed += LinesOf(run.out, port).size();
    EXPECT_EQ(prefixed, Lines(run.out).size());

    // One summary line per port on standard error.
    std::size_t summaries = 0;
    for (const std::string& line : Lines(run.err)) {
        std::smatch match;
        if (!std::regex_match(line, match, std::regex(R"((\S+) (\S+) \d+\.\d s)"))) continue;
        ++summaries;
        EXPECT_EQ(expected[match[1]], match[2]) << line;
    }
    EXPECT_EQ(summaries, 8u) << run.err;
}

TEST(FlashPorts, ABadFileTouchesNoPortAndABadPortStopsNoOther) {
    TempDir dir;
    HeldGimbal gimbal;
    const std::string missing = (dir.path() / "ttyNONE").string();
    const std::string report = (dir.path() / "report.jsonl").string();
    {
        SCOPED_TRACE("illegal file");
        const Bytes bad(100, 0);
        const ProcessRun run = Gimbalctl(dir, {"flash", "--port", gimbal.path(), "--port", missing,
                                               "--report", report, dir.Write("bad.tuvo", bad)});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(Lines(run.out),
                  (std::vector<std::string>{"", "Error : Illegal file！Please check again!"}));
        EXPECT_EQ(Slurp(report), "");
        EXPECT_TRUE(gimbal.Stored(3).empty());
    }
    {
        SCOPED_TRACE("a port that does not open");
        const ProcessRun run =
            Gimbalctl(dir, {"flash", "--port", missing, "--port", gimbal.path(), "--pace", "0",
                            "--report", report, SampleFile(dir, kKind)});
        EXPECT_EQ(run.status, 1);
        const std::vector<json> lines = ReportLines(report);
        ASSERT_EQ(lines.size(), 2u);
        std::map<std::string, std::pair<std::string, int>> results;
        for (const json& line : lines) results[line["port"]] = {line["result"], line["exit"]};
        EXPECT_EQ(results[missing], std::make_pair(std::string("open-failed"), 4));
        EXPECT_EQ(results[gimbal.path()], std::make_pair(std::string("complete"), 0));
        EXPECT_NE(run.err.find("gimbalctl: " + missing + ": -----Open serial fail-----"),
                  std::string::npos)
            << run.err;
    }
    {
        SCOPED_TRACE("usage");
        EXPECT_EQ(Gimbalctl(dir, {"flash", "--port", "a", "--port", "a", "x.bin"}).status, 2);
        EXPECT_EQ(Gimbalctl(dir, {"flash", "--port", "a", "--port", "b", "--report"}).status, 2);
    }
}

// The versions the gimbal gives before and after, beside whatever the upgrade
// did: read back, never judged. One gimbal takes new versions with the upgrade.
TEST(FlashPorts, ReadVersionsRecordsTheGimbalsVersionsBeforeAndAfter) {
    TempDir dir;
    const std::string report = (dir.path() / "report.jsonl").string();
    gimbal::sim::SimulationOptions given;
    given.readings.hardware_version[0] = 1;
    given.readings.hardware_version[1] = 7;
    given.readings.firmware_version[0] = 3;
    given.readings.firmware_version[1] = 40;
    gimbal::sim::SimulationOptions refusing;
    refusing.refuse = 1;
    gimbal::sim::SimulationOptions unplugged;
    unplugged.hangup_after = 1500;
    HeldGimbal a(given);
    HeldGimbal b(refusing);
    HeldGimbal c(unplugged);
    gimbal::sim::SimulationOptions upgraded;
    upgraded.versions_after_upgrade = gimbal::sim::GimbalVersions{{1, 8}, {3, 50}};
    HeldGimbal d(upgraded);
    const ProcessRun run = Gimbalctl(
        dir, {"flash", "--read-versions", "--pace", "0", "--report", report, "--port", a.path(),
              "--port", b.path(), "--port", c.path(), "--port", d.path(), SampleFile(dir, kKind)});
    EXPECT_EQ(run.status, 1) << run.err;
    const auto versions = [](const char* hardware, const char* firmware) {
        return json{{"hardware", hardware}, {"firmware", firmware}, {"reason", nullptr}};
    };
    std::map<std::string, json> lines;
    for (const json& line : ReportLines(report)) lines[line["port"]] = line;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[a.path()]["result"], "complete");
    EXPECT_EQ(lines[a.path()]["before"], versions("1.007", "3.040"));
    EXPECT_EQ(lines[a.path()]["after"], versions("1.007", "3.040"));
    EXPECT_EQ(lines[b.path()]["result"], "refused");
    EXPECT_EQ(lines[b.path()]["before"], versions("1.005", "2.020"));
    EXPECT_EQ(lines[b.path()]["after"], versions("1.005", "2.020"));
    EXPECT_EQ(lines[c.path()]["result"], "device-lost");
    EXPECT_EQ(lines[c.path()]["before"], versions("1.005", "2.020"));
    EXPECT_TRUE(lines[c.path()]["after"]["hardware"].is_null());
    EXPECT_TRUE(lines[c.path()]["after"]["reason"].is_string());
    EXPECT_EQ(lines[d.path()]["result"], "complete");
    EXPECT_EQ(lines[d.path()]["before"], versions("1.005", "2.020"));
    EXPECT_EQ(lines[d.path()]["after"], versions("1.008", "3.050"));
    // Without the option the lines carry neither.
    const ProcessRun plain = Gimbalctl(dir, {"flash", "--pace", "0", "--report", report, "--port",
                                             a.path(), SampleFile(dir, kKind)});
    EXPECT_EQ(plain.status, 0) << plain.err;
    const json last = ReportLines(report).back();
    EXPECT_FALSE(last.contains("before") || last.contains("after")) << last;
}

// On a terminal, standard error carries the live table, one row per port.
TEST(FlashPorts, LiveTableOnATerminal) {
    TempDir dir;
    const ProcessRun run = Gimbalctl(
        dir, {"flash", "--port", "sim", "--port", "sim", "--pace", "0", SampleFile(dir, kKind)},
        true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(sim +complete +(ID\d|-) +100%)")))
        << run.err;
    EXPECT_NE(run.err.find("\x1b[2A\x1b[J"), std::string::npos) << "redrawn in place";
    EXPECT_FALSE(std::regex_search(run.err, std::regex(R"(starting +\S+ +100%)"))) << run.err;
    EXPECT_EQ(run.out.find('%'), std::string::npos);
}

// ------------------------------------------------------------------ station

std::unique_ptr<gimbal::sim::SimulatedGimbal> PlugIn(const std::string& link,
                                                     gimbal::sim::SimulationOptions options = {}) {
    std::string reason;
    auto gimbal = gimbal::sim::SimulatedGimbal::Start(options, &reason, link);
    EXPECT_NE(gimbal, nullptr) << reason;
    return gimbal;
}

TEST(Station, FlashesEachUnitAsItAppearsAndAgainWhenItComesBack) {
    TempDir dir;
    const std::string file = SampleFile(dir, kKind);
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::filesystem::path links = dir.path() / "links";
    std::filesystem::create_directory(links);
    const std::string a = (links / "gimbal-a").string();
    const std::string b = (links / "gimbal-b").string();
    const std::string c = (links / "gimbal-c").string();
    // Present before the station starts: flashed too. Not matching: left alone.
    auto first = PlugIn(a);
    auto other = PlugIn((dir.path() / "other").string());
    Background station(dir, {"station", "--match", (links / "gimbal-*").string(), "--count", "4",
                             "--pace", "0", "--report", report, file});
    const auto reported = [&report](std::size_t n) {
        return [&report, n] { return Lines(Slurp(report)).size() >= n; };
    };
    ASSERT_TRUE(WaitFor(reported(1))) << station.err();
    auto second = PlugIn(b);
    ASSERT_TRUE(WaitFor(reported(2))) << station.err();
    // Still present: not flashed twice.
    EXPECT_TRUE(station.running());
    EXPECT_EQ(Lines(Slurp(report)).size(), 2u);
    const Bytes bytes = gimbal::sim::MakeSampleFirmware(kKind);
    second.reset();      // unplugged ...
    second = PlugIn(b);  // ... and back: a new unit
    ASSERT_TRUE(WaitFor(reported(3))) << station.err();
    auto third = PlugIn(c);
    EXPECT_EQ(station.Wait(20s), 0) << station.err();

    const std::vector<json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> order = {a, b, b, c};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]["port"], order[i]);
        EXPECT_EQ(lines[i]["result"], "complete");
        EXPECT_EQ(lines[i]["exit"], 0);
        ExpectFileFacts(lines[i], file);
        EXPECT_EQ(lines[i]["log"].back().get<std::string>().size(), 19u) << "the time stamp";
    }
    for (auto* gimbal : {first.get(), second.get(), third.get()}) {
        std::vector<std::uint8_t> stored;
        gimbal->WithDevice([&](gimbal::sim::GimbalDevice& device) {
            const auto image = device.StoredImage(1);
            stored.assign(image.begin(), image.end());
        });
        EXPECT_EQ(stored, gimbal::sim::ExpectedBoardImage(bytes, kKind, 1));
    }
    const std::vector<std::string> out = Lines(station.out());
    ASSERT_EQ(out.size(), 4u) << station.out();
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(std::regex_match(out[i], std::regex(order[i] + R"( complete \d+\.\d s)")))
            << out[i];
}

// The station and flash, with one port or several, end alike on an
// interrupt, terminate or hang-up request (a closed terminal): the first lets
// the running unit finish, the second aborts it; the aborted lines and the
// summaries are written either way.
TEST(ProductionLine, FirstSignalLetsTheRunningUnitFinishASecondAbortsIt) {
    enum class Mode { station, flash_ports, flash_one };
    struct Case {
        Mode mode;
        int signo;
        int signals;
    };
    const Case cases[] = {
        {Mode::station, SIGTERM, 1},    {Mode::station, SIGTERM, 2},
        {Mode::station, SIGHUP, 1},     {Mode::flash_ports, SIGINT, 1},
        {Mode::flash_ports, SIGINT, 2}, {Mode::flash_ports, SIGHUP, 2},
        {Mode::flash_one, SIGINT, 1},   {Mode::flash_one, SIGTERM, 2},
        {Mode::flash_one, SIGHUP, 2},
    };
    const std::string kStopping =
        "gimbalctl: stopping once the running upgrades end; a second request aborts them\n";
    for (const Case& c : cases) {
        const char* names[] = {"station", "flash with two ports", "flash with one port"};
        SCOPED_TRACE(std::string(names[static_cast<int>(c.mode)]) + ", " + strsignal(c.signo) +
                     " " + std::to_string(c.signals) + " times");
        const bool station = c.mode == Mode::station;
        TempDir dir;
        const std::string report = (dir.path() / "report.jsonl").string();
        const std::filesystem::path links = dir.path() / "links";
        std::filesystem::create_directory(links);
        const std::string stalled = (links / "g1").string();
        const std::string healthy = (links / "g2").string();
        // Inside its first image the gimbal stalls long enough to be signalled.
        gimbal::sim::SimulationOptions options;
        options.stall_after = 1500;
        options.stall = 3000ms;
        std::unique_ptr<gimbal::sim::SimulatedGimbal> gimbal;
        std::unique_ptr<gimbal::sim::SimulatedGimbal> other;
        std::vector<std::string> args = {"--pace", "0", "--report", report, SampleFile(dir, kKind)};
        if (station) {
            args.insert(args.begin(), {"station", "--match", (links / "g*").string()});
        } else if (c.mode == Mode::flash_ports) {
            gimbal = PlugIn(stalled, options);
            other = PlugIn(healthy);
            args.insert(args.begin(), {"flash", "--port", stalled, "--port", healthy});
        } else {
            gimbal = PlugIn(stalled, options);
            args.insert(args.begin(), {"flash", "--port", stalled});
        }
        Background line(dir, args);
        if (station) gimbal = PlugIn(stalled, options);
        ASSERT_TRUE(WaitFor([&gimbal] { return gimbal->wire().counters().from_host >= 1500; }))
            << line.err();
        // The healthy port of the flash has ended by itself before any signal.
        if (c.mode == Mode::flash_ports) {
            ASSERT_TRUE(WaitFor([&report] { return Lines(Slurp(report)).size() == 1; }))
                << line.err();
        }
        // The first request is taken once the tool says so; only then may a
        // second follow (signals of one kind are not queued) or a new unit
        // come, which the station must not take.
        line.Signal(c.signo);
        ASSERT_TRUE(WaitFor([&line, &kStopping] {
            return line.err().find(kStopping) != std::string::npos;
        })) << line.err();
        if (c.signals == 2) line.Signal(c.signo);
        if (station) other = PlugIn(healthy);
        EXPECT_EQ(line.Wait(20s), c.signals == 1 ? 0 : 1) << line.err();
        std::map<std::string, std::string> results;
        for (const json& record : ReportLines(report)) {
            results[record["port"]] = record["result"];
            if (record["result"] == "aborted") {
                EXPECT_EQ(record["reason"], "stopped by a second interrupt request");
            }
        }
        std::map<std::string, std::string> expected = {
            {stalled, c.signals == 1 ? "complete" : "aborted"}};
        if (c.mode == Mode::flash_ports) expected[healthy] = "complete";
        EXPECT_EQ(results, expected);
        // One port: the two notices and nothing else (no summary line).
        if (c.mode == Mode::flash_one) {
            EXPECT_EQ(line.err(),
                      c.signals == 1
                          ? kStopping
                          : kStopping + "gimbalctl: stopped by a second interrupt request\n");
            continue;
        }
        // A summary line per unit: the station's on standard output, flash's on standard error.
        std::size_t summaries = 0;
        for (const std::string& text : Lines(station ? line.out() : line.err()))
            summaries += std::regex_match(text, std::regex(R"(\S+ (complete|aborted) \d+\.\d s)"));
        EXPECT_EQ(summaries, expected.size()) << line.err();
    }
}

// The file is read once: replaced during a run, it reaches no unit, and the
// report still describes what the units hold.
TEST(Station, AFileReplacedDuringTheRunIsNotFlashedAndTheChangeIsSaidOnce) {
    TempDir dir;
    const std::string file = SampleFile(dir, kKind);
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::filesystem::path links = dir.path() / "links";
    std::filesystem::create_directory(links);
    Background station(dir, {"station", "--match", (links / "g*").string(), "--count", "3",
                             "--pace", "0", "--report", report, file});
    auto first = PlugIn((links / "g1").string());
    ASSERT_TRUE(WaitFor([&report] { return Lines(Slurp(report)).size() == 1; })) << station.err();
    // The same file with other image bytes, as a newer build would be.
    Bytes replaced = gimbal::sim::MakeSampleFirmware(kKind);
    for (std::size_t i = 0; i < 64; ++i) replaced[i] ^= 0xFF;
    dir.Write(std::filesystem::path(file).filename().string(), replaced);
    auto second = PlugIn((links / "g2").string());
    auto third = PlugIn((links / "g3").string());
    EXPECT_EQ(station.Wait(20s), 0) << station.err();

    const Bytes loaded = gimbal::sim::MakeSampleFirmware(kKind);
    for (auto* gimbal : {first.get(), second.get(), third.get()}) {
        for (int board = 1; board <= 3; ++board) {
            std::vector<std::uint8_t> stored;
            gimbal->WithDevice([&](gimbal::sim::GimbalDevice& device) {
                const auto image = device.StoredImage(board);
                stored.assign(image.begin(), image.end());
            });
            EXPECT_EQ(stored, gimbal::sim::ExpectedBoardImage(loaded, kKind, board))
                << gimbal->path() << " ID" << board;
        }
    }
    const std::vector<json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 3u);
    for (const json& line : lines) EXPECT_EQ(line["sha256"], lines[0]["sha256"]);
    std::size_t said = 0;
    for (const std::string& line : Lines(station.err()))
        said += line.find(" changed on disk; every unit still gets the file as it was loaded") !=
                std::string::npos;
    EXPECT_EQ(said, 1u) << station.err();
}

// Real adapters: udev may still hold back a new port's permissions, or another
// program may probe it, when the station first opens it.
TEST(Station, APortThatDoesNotOpenYetIsTriedAgainForTheSettleTime) {
    for (const bool settle : {true, false}) {
        SCOPED_TRACE(settle ? "default settle time" : "--settle 0");
        TempDir dir;
        const std::string report = (dir.path() / "report.jsonl").string();
        const std::filesystem::path links = dir.path() / "links";
        std::filesystem::create_directory(links);
        auto gimbal = PlugIn((links / "g1").string());
        // Held by another program until the station has tried it once.
        const int held = open((links / "g1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        const int opens = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(opens, 0);
        ASSERT_GE(inotify_add_watch(opens, (links / "g1").c_str(), IN_OPEN), 0);
        std::vector<std::string> args = {
            "station",  "--match", (links / "g*").string(), "--count", "1", "--pace", "0",
            "--report", report,    SampleFile(dir, kKind)};
        if (!settle) args.insert(args.begin() + 1, {"--settle", "0"});
        Background station(dir, args);
        if (settle) {
            // The station's first open, refused by the hold; only a try
            // again can take the port now.
            pollfd opened{opens, POLLIN, 0};
            ASSERT_EQ(poll(&opened, 1, 20'000), 1) << station.err();
        } else {
            ASSERT_TRUE(WaitFor([&report] { return Lines(Slurp(report)).size() == 1; }))
                << station.err();
        }
        close(held);
        close(opens);
        EXPECT_EQ(station.Wait(20s), settle ? 0 : 1) << station.err();
        const std::vector<json> lines = ReportLines(report);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], settle ? "complete" : "open-failed");
    }
}

TEST(Station, OneDeviceUnderTwoNamesIsOneUnit) {
    TempDir dir;
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::filesystem::path links = dir.path() / "links";
    std::filesystem::create_directory(links);
    auto first = PlugIn((links / "by-id-a").string());
    auto second = PlugIn((links / "by-id-b").string());
    // The same device as a, under the name the kernel gave it.
    std::filesystem::create_symlink(first->path(), links / "tty-a");
    // Were a and its other name two units, one of them could not open it
    // (no settle time to wait for the other) and would leave an open-failed line.
    Background station(dir, {"station", "--match", (links / "*").string(), "--settle", "0",
                             "--pace", "0", "--report", report, SampleFile(dir, kKind)});
    ASSERT_TRUE(WaitFor([&report] { return Lines(Slurp(report)).size() >= 2; })) << station.err();
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(20s), 0) << station.err();
    std::set<std::string> ports;
    for (const json& line : ReportLines(report)) {
        EXPECT_EQ(line["result"], "complete");
        ports.insert(line["port"]);
    }
    EXPECT_EQ(ports,
              (std::set<std::string>{(links / "by-id-a").string(), (links / "by-id-b").string()}));
}

// /dev/serial/by-id exists only once the first adapter is in.
TEST(Station, WaitsForAMatchFolderThatDoesNotExistYet) {
    TempDir dir;
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::filesystem::path links = dir.path() / "serial" / "by-id";
    Background station(dir, {"station", "--match", (links / "*").string(), "--count", "1", "--pace",
                             "0", "--report", report, SampleFile(dir, kKind)});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(station.running()) << station.err();
    std::filesystem::create_directories(links);
    auto gimbal = PlugIn((links / "g1").string());
    EXPECT_EQ(station.Wait(20s), 0) << station.err();
    const std::vector<json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "complete");
}

// ------------------------------------------------- a device that stops reading

// Device frames a healthy gimbal must send, after the stuck port's write has
// begun to wait and before that write is given up, to show the host serving
// it meanwhile. Each frame past the first answers a packet the host sent
// after the stall began; a host held by the stuck write could have at most
// one packet per port already on its way.
constexpr std::uint64_t kFramesServedMeanwhile = 4;

// One gimbal that stops reading beside three healthy ones, by `flash` with
// four ports or by the station: while the host's write to the stuck port
// waits, every healthy port is served on (its gimbal keeps getting packets
// and asking for more, or its upgrade ends), and the stuck one ends as a
// write the driver never takes ends, at the write time-out. No run is timed:
// a held host shows as healthy gimbals that hear nothing until the stuck
// port has ended.
TEST(StuckDevice, DelaysNoOtherPortOfAFlashOrAStation) {
    TempDir dir;
    const std::string file = SampleFile(dir, kKind);
    for (const std::string command : {"flash", "station"}) {
        SCOPED_TRACE(command);
        const std::string report = (dir.path() / (command + ".jsonl")).string();
        const std::filesystem::path links = dir.path() / command;
        std::filesystem::create_directory(links);
        StuckGimbal stuck;
        ASSERT_TRUE(stuck.ok());
        std::vector<std::unique_ptr<HeldGimbal>> healthy;
        for (int i = 0; i < 3; ++i) healthy.push_back(std::make_unique<HeldGimbal>());
        const auto link = [&links](std::size_t i) {
            return (links / ("gimbal-" + std::to_string(i))).string();
        };
        // The station finds the ports by their links: the stuck one alone
        // first, the healthy ones only once its write waits.
        std::vector<std::string> ports = {stuck.path()};
        for (const auto& gimbal : healthy) ports.push_back(gimbal->path());
        std::vector<std::string> args = {command, "--pace", "0", "--report", report};
        if (command == "station") {
            std::filesystem::create_symlink(ports[0], link(0));
            ports[0] = link(0);
            args.insert(args.end(), {"--match", (links / "gimbal-*").string(), "--count", "4"});
        } else {
            for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
        }
        args.push_back(file);
        Background line(dir, args);
        ASSERT_TRUE(WaitFor([&stuck] { return stuck.stuck(); })) << line.err();
        if (command == "station") {
            for (std::size_t i = 1; i < ports.size(); ++i) {
                std::filesystem::create_symlink(ports[i], link(i));
                ports[i] = link(i);
            }
        }
        const std::string& stuck_port = ports[0];
        const auto reported = [&report](const std::string& port) {
            for (const std::string& text : Lines(Slurp(report)))
                if (json::parse(text)["port"] == port) return true;
            return false;
        };
        const auto frames = [&healthy](std::size_t i) {
            return healthy[i]->gimbal().wire().counters().frames_to_host;
        };
        std::vector<std::uint64_t> frames_at_stall;
        std::vector<bool> ended_before;
        for (std::size_t i = 0; i < healthy.size(); ++i) {
            ended_before.push_back(reported(ports[i + 1]));
            frames_at_stall.push_back(frames(i));
        }
        ASSERT_NE(std::count(ended_before.begin(), ended_before.end(), false), 0)
            << "every healthy port ended before the stall began: nothing to show";
        ASSERT_TRUE(WaitFor([&] {
            for (std::size_t i = 0; i < healthy.size(); ++i)
                if (!ended_before[i] && !reported(ports[i + 1]) &&
                    frames(i) < frames_at_stall[i] + kFramesServedMeanwhile)
                    return false;
            return true;
        })) << line.err();
        EXPECT_FALSE(reported(stuck_port))
            << "the healthy ports were served only once the stuck one had ended";

        EXPECT_EQ(line.Wait(60s), 1) << line.err();
        std::size_t complete = 0;
        std::size_t stuck_lines = 0;
        for (const json& record : ReportLines(report)) {
            if (record["port"] != stuck_port) {
                EXPECT_EQ(record["result"], "complete") << record.dump();
                complete += record["result"] == "complete";
                continue;
            }
            SCOPED_TRACE("the stuck port");
            ++stuck_lines;
            EXPECT_EQ(record["result"], "timeout");
            EXPECT_EQ(record["exit"], 1);
            EXPECT_NE(record["reason"].get<std::string>().find("took no bytes for 5000 ms"),
                      std::string::npos)
                << record["reason"];
            EXPECT_EQ(record["log"].back(),
                      "Error: a write to the serial port failed or was cut short; the upgrade "
                      "is stopped.");
            EXPECT_GE(record["seconds"].get<double>(), 5.0);
        }
        EXPECT_EQ(complete, 3u);
        EXPECT_EQ(stuck_lines, 1u);
        const Bytes bytes = gimbal::sim::MakeSampleFirmware(kKind);
        for (const auto& gimbal : healthy)
            EXPECT_EQ(gimbal->Stored(1), gimbal::sim::ExpectedBoardImage(bytes, kKind, 1));
    }
}

}  // namespace
