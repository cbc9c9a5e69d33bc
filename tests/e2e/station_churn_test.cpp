// The station on a line where gimbals are pulled and plugged in all day:
// links replaced the way by-path links are (the same name on a new device, a
// unit pulled mid-upgrade with the next one in its place at once, a device
// number handed to a new name, many units through few names). Each unit is
// flashed and reported once, and none is left unstarted.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/background_process.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::sim::SimulatedGimbal;
using gimbal::sim::SimulationOptions;
using gimbal::testing::Background;
using gimbal::testing::Lines;
using gimbal::testing::SampleFile;
using gimbal::testing::Slurp;
using gimbal::testing::TempDir;
using gimbal::testing::WaitFor;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kKind = 0x13;

std::unique_ptr<SimulatedGimbal> Gimbal(SimulationOptions options = {}) {
    options.paced = false;
    std::string reason;
    auto gimbal = SimulatedGimbal::Start(options, &reason);
    EXPECT_NE(gimbal, nullptr) << reason;
    return gimbal;
}

// A gimbal that stalls inside its first image, long enough to be pulled or
// replaced while its upgrade runs.
SimulationOptions Stalling() {
    SimulationOptions options;
    options.stall_after = 1500;
    options.stall = 3000ms;
    return options;
}

// Points `link` at `device` in one step, as udev replaces a by-path link
// (a new link under a name the pattern does not match, renamed over it).
void Repoint(const fs::path& link, const std::string& device) {
    const fs::path temp = link.parent_path() / ("." + link.filename().string() + ".new");
    fs::create_symlink(device, temp);
    fs::rename(temp, link);
}

// A gimbal on the pseudo-terminal `path` names, free again: the kernel gives
// the lowest free number, so the lower ones are held meanwhile. Null when
// another program took that number first.
std::unique_ptr<SimulatedGimbal> GimbalOnDevice(const std::string& path) {
    const auto number = [](const std::string& pts) {
        return std::stoi(pts.substr(pts.find_last_of('/') + 1));
    };
    std::vector<std::unique_ptr<SimulatedGimbal>> lower;
    for (int attempt = 0; attempt < 64; ++attempt) {
        auto gimbal = Gimbal();
        if (!gimbal || gimbal->path() == path) return gimbal;
        if (number(gimbal->path()) > number(path)) return nullptr;
        lower.push_back(std::move(gimbal));
    }
    return nullptr;
}

// The lines written whole so far: the station may be writing the next one.
std::vector<json> ReportLines(const std::string& path) {
    std::string text = Slurp(path);
    const std::size_t end = text.rfind('\n');
    text.resize(end == std::string::npos ? 0 : end + 1);
    std::vector<json> lines;
    for (const std::string& line : Lines(text)) lines.push_back(json::parse(line));
    return lines;
}

bool Flashed(SimulatedGimbal& gimbal) {
    const auto bytes = gimbal::sim::MakeSampleFirmware(kKind);
    for (int board = 1; board <= 3; ++board)
        if (gimbal.StoredImage(board) != gimbal::sim::ExpectedBoardImage(bytes, kKind, board))
            return false;
    return true;
}

// A name re-plugged onto a new device while its first unit still runs: two
// units under one name, each ending by itself. Afterwards the first unit's
// device number comes back under another name and is a new unit: the first
// unit to end must free its own device, not the one its name points to now.
TEST(StationChurn, ANameOnANewDeviceIsANewUnitAndTheOldDeviceIsFreedForTheNextName) {
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "first unit pulled mid-upgrade" : "first unit left to finish");
        TempDir dir;
        const std::string report = (dir.path() / "report.jsonl").string();
        const fs::path links = dir.path() / "links";
        fs::create_directory(links);
        const fs::path port1 = links / "port1";
        const fs::path port2 = links / "port2";

        auto first = Gimbal(Stalling());
        ASSERT_NE(first, nullptr);
        const std::string first_device = first->path();
        Repoint(port1, first_device);
        Background station(dir, {"station", "--match", (links / "port*").string(), "--count", "3",
                                 "--pace", "0", "--report", report, SampleFile(dir, kKind)});
        ASSERT_TRUE(WaitFor([&] { return first->wire().counters().from_host >= 1500; }))
            << station.err();
        if (pulled) first.reset();
        auto second = Gimbal();
        Repoint(port1, second->path());
        ASSERT_TRUE(WaitFor([&] { return ReportLines(report).size() == 2; })) << station.err();

        // The first unit's device under a new name: the same gimbal, or one
        // that got the pulled one's number.
        auto third = pulled ? GimbalOnDevice(first_device) : nullptr;
        if (pulled && third == nullptr) GTEST_SKIP() << first_device << " was taken meanwhile";
        SimulatedGimbal& on_first_device = pulled ? *third : *first;
        ASSERT_EQ(on_first_device.path(), first_device);
        fs::create_symlink(first_device, port2);
        EXPECT_EQ(station.Wait(30s), pulled ? 1 : 0) << "never started?\n" << station.err();

        std::multiset<std::string> port1_results;
        std::vector<std::string> port2_results;
        for (const json& line : ReportLines(report)) {
            if (line["port"] == port1.string())
                port1_results.insert(line["result"]);
            else
                port2_results.push_back(line["result"]);
        }
        EXPECT_EQ(port1_results,
                  (std::multiset<std::string>{"complete", pulled ? "device-lost" : "complete"}));
        EXPECT_EQ(port2_results, std::vector<std::string>{"complete"});
        EXPECT_TRUE(Flashed(*second));
        EXPECT_TRUE(Flashed(on_first_device));
    }
}

// Three hub ports, nine gimbals: each name is re-pointed at the next gimbal
// once its unit's line is written, and two gimbals are pulled mid-upgrade
// with the next one plugged in under their name at once. Pseudo-terminal
// numbers are reused as they free up, as ttyUSB numbers are.
TEST(StationChurn, ManyUnitsThroughFewNamesAreEachFlashedAndReportedOnce) {
    TempDir dir;
    const std::string report = (dir.path() / "report.jsonl").string();
    const fs::path links = dir.path() / "links";
    fs::create_directory(links);
    constexpr std::size_t kNames = 3;
    constexpr std::size_t kUnits = 9;
    const auto pulled = [](int unit) { return unit == 3 || unit == 7; };

    std::vector<std::unique_ptr<SimulatedGimbal>> units;
    std::vector<fs::path> names;
    std::vector<int> on_name(kNames, -1);  // the unit each name points at
    std::vector<int> plugged(kNames, 0);   // the units each name has pointed at
    std::vector<std::size_t> plugged_as;   // the name each unit went in as
    const auto plug = [&](std::size_t name) {
        const int unit = static_cast<int>(units.size());
        units.push_back(Gimbal(pulled(unit) ? Stalling() : SimulationOptions{}));
        Repoint(names[name], units.back()->path());
        on_name[name] = unit;
        ++plugged[name];
        plugged_as.push_back(name);
    };
    for (std::size_t name = 0; name < kNames; ++name)
        names.push_back(links / ("hub-port" + std::to_string(name)));
    Background station(
        dir, {"station", "--match", (links / "hub-port*").string(), "--count",
              std::to_string(kUnits), "--pace", "0", "--report", report, SampleFile(dir, kKind)});
    for (std::size_t name = 0; name < kNames; ++name) plug(name);

    const auto churn = [&] {
        std::map<std::string, int> lines;
        for (const json& line : ReportLines(report)) ++lines[line["port"].get<std::string>()];
        for (std::size_t name = 0; name < kNames; ++name) {
            std::unique_ptr<SimulatedGimbal>& gimbal =
                units[static_cast<std::size_t>(on_name[name])];
            const bool more = units.size() < kUnits;
            if (pulled(on_name[name])) {
                // Pulled mid-upgrade; the next gimbal takes its name at once.
                if (!gimbal || gimbal->wire().counters().from_host < 1500) continue;
                gimbal.reset();
                if (more) plug(name);
            } else if (more && lines[names[name].string()] == plugged[name]) {
                // Every unit this name had is reported: the next gimbal goes in.
                plug(name);
            }
        }
        return ReportLines(report).size() == kUnits;
    };
    ASSERT_TRUE(WaitFor(churn, 60s)) << ReportLines(report).size() << " lines\n" << station.err();
    EXPECT_EQ(station.Wait(30s), 1) << station.err();

    // Which name takes the next gimbal depends on which unit ends first, so
    // the names share the units unevenly; each unit is reported once, under
    // the name it went in as, with its own ending.
    std::map<std::string, std::multiset<std::string>> per_name;
    for (const json& line : ReportLines(report))
        per_name[line["port"].get<std::string>()].insert(line["result"].get<std::string>());
    std::map<std::string, std::multiset<std::string>> expected;
    for (std::size_t unit = 0; unit < plugged_as.size(); ++unit)
        expected[names[plugged_as[unit]].string()].insert(
            pulled(static_cast<int>(unit)) ? "device-lost" : "complete");
    EXPECT_EQ(per_name, expected);
    for (std::size_t unit = 0; unit < units.size(); ++unit)
        if (units[unit]) {
            EXPECT_TRUE(Flashed(*units[unit])) << "unit " << unit;
        }
    EXPECT_EQ(Lines(station.out()).size(), static_cast<std::size_t>(kUnits)) << station.out();
}

}  // namespace
