// A long station run: one `gimbalctl station` process against N units of
// simulated gimbals that appear under a matched folder and go away once
// their report line is written, several at a time, each with a fault drawn
// from a seeded generator (none, refuse, silence, erase failure, hang-up
// mid-transfer, a port held by another program, pulled mid-upgrade). As on
// a line of USB hubs, the units come through a few names (by-path links):
// a name is re-pointed at the next unit's device, at once when its unit is
// pulled, and pseudo-terminal numbers are reused as they free up. It prints
// units per minute, the results against the faults injected (every unit
// accounted for once, any mismatch named), and the station's open
// descriptors, threads and resident memory at unit 10 and at unit N, both
// taken with no unit running. It never fails on a figure.
//
//   station_soak [--units N] [--seed S] [--parallel K] [--names M]
//                (default: 500, 1, 8, 20; --names 0: a name of its own per unit)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kThreeBoards = 0x13;
constexpr int kFirstSample = 10;
// The station gives up on a held port after this long.
constexpr const char* kSettleMs = "200";
// Long enough for the slowest fault (no answer within 5 s) several times over.
constexpr auto kStuckAfter = 60s;
// Lets the station see a removal before its figures are read.
constexpr auto kQuietBeforeSample = 500ms;

enum class Fault { none, refuse, silence, erase_failure, hang_up, open_failure, pulled };
constexpr std::array<Fault, 7> kFaults = {Fault::none,          Fault::refuse,  Fault::silence,
                                          Fault::erase_failure, Fault::hang_up, Fault::open_failure,
                                          Fault::pulled};
// Out of 100, in the order above.
constexpr std::array<int, 7> kWeights = {42, 10, 8, 10, 12, 10, 8};
constexpr std::array<const char*, 7> kResults = {
    "complete", "refused", "timeout", "erase-failure", "device-lost", "open-failed", "device-lost"};

const char* FaultName(Fault fault) {
    constexpr std::array<const char*, 7> names = {
        "none", "refuse", "silence", "erase failure", "hang-up", "open failure", "pulled"};
    return names[static_cast<std::size_t>(fault)];
}

const char* ExpectedResult(Fault fault) {
    return kResults[static_cast<std::size_t>(fault)];
}

struct Unit {
    int index = 0;
    Fault fault = Fault::none;
    gimbal::sim::SimulationOptions options;
    std::string link;
    std::unique_ptr<gimbal::sim::SimulatedGimbal> gimbal;
    // Keeps the pseudo-terminal's number from going to a later unit while this
    // unit's name is still there after a hang-up (a real port's names go with
    // it); with a lock on it, the other program behind an open failure.
    int held = -1;
    // Pulled: the bytes after which it is pulled (it stalls there meanwhile).
    std::uint64_t pull_after = 0;
    bool plugged = false;
    std::string result;
};

Unit Draw(int index, std::mt19937& random, std::uint64_t transfer_bytes) {
    Unit unit;
    unit.index = index;
    int pick = std::uniform_int_distribution<int>(0, 99)(random);
    std::size_t f = 0;
    while (pick >= kWeights[f]) pick -= kWeights[f++];
    unit.fault = kFaults[f];
    unit.options.paced = false;
    unit.options.seed = static_cast<std::uint64_t>(index) + 1;
    switch (unit.fault) {
        case Fault::refuse:
            unit.options.refuse = std::uniform_int_distribution<int>(1, 2)(random);
            break;
        case Fault::silence:
            unit.options.silent = true;
            break;
        case Fault::erase_failure:
            unit.options.erase_fail_board = std::uniform_int_distribution<int>(1, 3)(random);
            break;
        case Fault::hang_up:
            // Past the start command, well before the last packet.
            unit.options.hangup_after =
                std::uniform_int_distribution<std::uint64_t>(100, transfer_bytes / 2)(random);
            break;
        case Fault::pulled:
            // Frozen there until the soak pulls it.
            unit.pull_after =
                std::uniform_int_distribution<std::uint64_t>(100, transfer_bytes / 2)(random);
            unit.options.stall_after = unit.pull_after;
            break;
        case Fault::none:
        case Fault::open_failure:
            break;
    }
    return unit;
}

// Points `link` at `device` in one step, as udev replaces a link.
bool Repoint(const std::string& link, const std::string& device) {
    // A name the pattern does not match: a leading dot.
    const std::filesystem::path path(link);
    const std::string temp = (path.parent_path() / ("." + path.filename().string())).string();
    std::error_code error;
    std::filesystem::create_symlink(device, temp, error);
    if (!error) std::filesystem::rename(temp, link, error);
    if (error)
        std::fprintf(stderr, "station_soak: cannot link %s: %s\n", link.c_str(),
                     error.message().c_str());
    return !error;
}

// The unit's gimbal appears under `name`; for an open failure another
// program holds it locked first.
bool PlugIn(Unit& unit, const std::string& name) {
    std::string reason;
    unit.gimbal = gimbal::sim::SimulatedGimbal::Start(unit.options, &reason);
    if (!unit.gimbal) {
        std::fprintf(stderr, "station_soak: no simulated gimbal: %s\n", reason.c_str());
        return false;
    }
    unit.held = open(unit.gimbal->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (unit.held < 0 ||
        (unit.fault == Fault::open_failure && flock(unit.held, LOCK_EX | LOCK_NB) != 0)) {
        std::perror("station_soak: cannot hold the port");
        return false;
    }
    unit.link = name;
    unit.plugged = true;
    return Repoint(unit.link, unit.gimbal->path());
}

// Gone with its name, or (pulled) with its name left for the next unit.
void Unplug(Unit& unit, bool remove_name) {
    std::error_code ignored;
    if (remove_name) std::filesystem::remove(unit.link, ignored);
    if (unit.held >= 0) close(unit.held);
    unit.held = -1;
    unit.gimbal.reset();
    unit.plugged = false;
}

struct Figures {
    int fds = -1;
    int threads = -1;
    long rss_kib = -1;
};

Figures Sample(pid_t pid) {
    Figures figures;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    int fds = 0;
    for (std::filesystem::directory_iterator it(proc + "/fd", error), end; !error && it != end;
         it.increment(error))
        ++fds;
    if (!error) figures.fds = fds;
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) figures.threads = std::atoi(line.c_str() + 8);
        if (line.rfind("VmRSS:", 0) == 0) figures.rss_kib = std::atol(line.c_str() + 6);
    }
    return figures;
}

// Follows the report: the whole lines added since the last call.
class ReportReader {
  public:
    explicit ReportReader(std::string path) : path_(std::move(path)) {}

    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        std::ifstream in(path_, std::ios::binary);
        if (!in) return lines;
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             end = text.find('\n', start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        offset_ += start;  // a partial line is read again once whole
        return lines;
    }

  private:
    std::string path_;
    std::size_t offset_ = 0;
};

struct Options {
    int units = 500;
    std::uint32_t seed = 1;
    int parallel = 8;
    int names = 20;  // 0: a name per unit
};

std::optional<Options> ParseArgs(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value < 0) return std::nullopt;
        if (arg == "--names" && value <= 1000) {
            options.names = static_cast<int>(value);
            continue;
        }
        if (value < 1) return std::nullopt;
        if (arg == "--units" && value >= kFirstSample && value <= 100'000)
            options.units = static_cast<int>(value);
        else if (arg == "--seed" && value <= 0xFFFFFFFFL)
            options.seed = static_cast<std::uint32_t>(value);
        else if (arg == "--parallel" && value <= 64)
            options.parallel = static_cast<int>(value);
        else
            return std::nullopt;
    }
    return options;
}

pid_t StartStation(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The station's exit status once it ends within `limit`; killed and -1 otherwise.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
    return ExitStatus(status);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseArgs(argc, argv);
    if (!options || (options->names != 0 && options->names < options->parallel)) {
        std::fprintf(stderr,
                     "usage: station_soak [--units N (from %d)] [--seed S] [--parallel K] "
                     "[--names M (0, or from K)]   (default: 500, 1, 8, 20)\n",
                     kFirstSample);
        return 2;
    }
    // Small images: the run measures the station, not the wire.
    gimbal::sim::SampleFirmwareOptions sample;
    sample.board_size[0] = 1056 + 17;
    sample.board_size[1] = 900;
    sample.board_size[2] = 1056 + 300;
    const std::vector<std::uint8_t> file = gimbal::sim::MakeSampleFirmware(kThreeBoards, sample);
    const std::uint64_t image_bytes =
        std::uint64_t{sample.board_size[0]} + sample.board_size[1] + sample.board_size[2];

    char dir_template[] = "/tmp/station_soak_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        std::perror("station_soak: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path links = dir / "links";
    std::filesystem::create_directory(links);
    const std::filesystem::path firmware =
        dir / ("soak" + std::string(gimbal::sim::SampleFirmwareSuffix(kThreeBoards)));
    {
        std::ofstream out(firmware, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::fprintf(stderr, "station_soak: cannot write %s\n", firmware.c_str());
            return 1;
        }
    }

    std::mt19937 random(options->seed);
    std::vector<Unit> units;
    for (int i = 0; i < options->units; ++i) units.push_back(Draw(i + 1, random, image_bytes));
    // After the figures at unit N: one healthy unit more ends the station by its --count.
    units.push_back(Unit{});
    units.back().index = options->units + 1;
    units.back().options.paced = false;

    const std::string report = (dir / "report.jsonl").string();
    const std::string log = (dir / "station.log").string();
    const std::vector<std::string> args = {GIMBALCTL_PATH,   "station",
                                           "--match",        (links / "unit*").string(),
                                           "--count",        std::to_string(options->units + 1),
                                           "--pace",         "0",
                                           "--settle",       kSettleMs,
                                           "--report",       report,
                                           firmware.string()};
    std::printf(
        "station_soak: %d units, seed %u, up to %d at a time, %s; three images, %zu bytes; "
        "--pace 0 --settle %s\n",
        options->units, options->seed, options->parallel,
        options->names == 0 ? "a name per unit"
                            : ("through " + std::to_string(options->names) + " names").c_str(),
        file.size(), kSettleMs);
    std::fflush(stdout);

    const auto start = Clock::now();
    const pid_t pid = StartStation(args, log);
    if (pid < 0) {
        std::perror("station_soak: fork");
        return 1;
    }
    ReportReader reader(report);
    // The names free for the next unit (names mode), and the units each name
    // has had whose line has not come yet, oldest first.
    std::vector<std::string> free_names;
    for (int i = options->names - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "unit%05d", i);
        free_names.push_back((links / name).string());
    }
    std::map<std::string, std::vector<Unit*>> running;
    int plugged = 0;
    const auto name_for = [&](const Unit& unit) {
        if (options->names > 0) {
            std::string name = free_names.back();
            free_names.pop_back();
            return name;
        }
        char name[32];
        std::snprintf(name, sizeof name, "unit%05d", unit.index);
        return (links / name).string();
    };
    std::vector<std::string> unreadable;
    std::vector<std::string> strangers;
    int next = 0;  // index into units of the next to plug in
    int reported = 0;
    std::optional<Figures> at_first;
    std::optional<Figures> at_last;
    double run_seconds = 0;
    auto last_progress = Clock::now();
    bool broken = false;

    // Each report line ends its unit: unplugged at once, its name free again.
    // Two units under one name (one pulled, the next in its place) are told
    // apart by the result the pulled one must have.
    const auto take_lines = [&] {
        for (const std::string& line : reader.NewLines()) {
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.is_object() || !record.contains("port") ||
                !record["port"].is_string() || !record.contains("result") ||
                !record["result"].is_string()) {
                unreadable.push_back(line);
                continue;
            }
            const auto it = running.find(record["port"].get<std::string>());
            if (it == running.end() || it->second.empty()) {
                strangers.push_back(line);
                continue;
            }
            const std::string result = record["result"].get<std::string>();
            std::vector<Unit*>& under = it->second;
            auto match = std::find_if(under.begin(), under.end(), [&result](const Unit* u) {
                return ExpectedResult(u->fault) == result;
            });
            if (match == under.end()) match = under.begin();
            Unit& unit = **match;
            under.erase(match);
            unit.result = result;
            if (unit.plugged) {
                Unplug(unit, true);
                --plugged;
                if (options->names > 0) free_names.push_back(unit.link);
            }
            if (under.empty()) running.erase(it);
            ++reported;
            last_progress = Clock::now();
            if (reported % 50 == 0) {
                std::printf("  %d units reported, %.1f s\n", reported,
                            std::chrono::duration<double>(Clock::now() - start).count());
                std::fflush(stdout);
            }
        }
    };
    std::optional<int> exit_status;
    while (!broken && !exit_status && reported < options->units + 1) {
        // A pulled unit goes once it is inside its transfer; in names mode the
        // next unit takes its name at once.
        for (Unit& unit : units) {
            if (!unit.plugged || unit.fault != Fault::pulled ||
                unit.gimbal->wire().counters().from_host < unit.pull_after)
                continue;
            Unplug(unit, options->names == 0);
            --plugged;
            if (options->names > 0) free_names.push_back(unit.link);
        }
        // Unit 10 and unit N are sampled with nothing running.
        const int limit = at_first ? (at_last ? options->units + 1 : options->units) : kFirstSample;
        while (next < limit && plugged < options->parallel) {
            Unit& unit = units[static_cast<std::size_t>(next++)];
            if (!PlugIn(unit, name_for(unit))) {
                broken = true;
                break;
            }
            ++plugged;
            running[unit.link].push_back(&unit);
        }
        // A pulled unit's name that no unit took at once goes, as udev's would.
        for (const std::string& name : free_names) {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
        take_lines();
        if (running.empty() && next == limit && (reported == kFirstSample && !at_first)) {
            std::this_thread::sleep_for(kQuietBeforeSample);
            at_first = Sample(pid);
        }
        if (running.empty() && next == limit && reported == options->units && !at_last) {
            run_seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(kQuietBeforeSample);
            at_last = Sample(pid);
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exit_status = ExitStatus(status);
            take_lines();  // the last ones may have come just before it ended
            if (reported < options->units + 1) {
                std::fprintf(stderr, "station_soak: the station ended after %d units; see %s\n",
                             reported, log.c_str());
                broken = true;
            }
        }
        if (Clock::now() - last_progress > kStuckAfter) {
            std::fprintf(stderr,
                         "station_soak: no report line for %lld s with %d units plugged in\n",
                         static_cast<long long>(kStuckAfter.count()), plugged);
            for (const auto& [port, under] : running)
                for (const Unit* unit : under)
                    std::fprintf(stderr, "  %s: unit%05d (fault: %s)\n", port.c_str(), unit->index,
                                 FaultName(unit->fault));
            kill(pid, SIGTERM);
            broken = true;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (!exit_status) exit_status = WaitForExit(pid, 30s);
    for (Unit& unit : units)
        if (unit.plugged) Unplug(unit, true);

    // The results against the faults.
    std::map<std::string, std::map<std::string, int>> table;  // fault -> result -> units
    std::vector<std::string> mismatches;
    int accounted = 0;
    for (int i = 0; i < options->units; ++i) {
        const Unit& unit = units[static_cast<std::size_t>(i)];
        const std::string result = unit.result.empty() ? "(no line)" : unit.result;
        ++table[FaultName(unit.fault)][result];
        accounted += unit.result.empty() ? 0 : 1;
        if (result != ExpectedResult(unit.fault)) {
            char text[200];
            std::snprintf(text, sizeof text, "unit%05d: fault %s, expected %s, got %s", unit.index,
                          FaultName(unit.fault), ExpectedResult(unit.fault), result.c_str());
            mismatches.emplace_back(text);
        }
    }

    std::printf("\nunits per minute: %.1f (%d units in %.1f s)\n",
                run_seconds > 0 ? options->units * 60.0 / run_seconds : 0.0, options->units,
                run_seconds);
    std::printf(
        "accounted for: %d of %d units; %zu report lines that do not parse, %zu for "
        "no unit\n",
        accounted, options->units, unreadable.size(), strangers.size());
    std::printf("\n%-14s %6s  %s\n", "fault", "units", "results");
    for (const Fault fault : kFaults) {
        const auto& results = table[FaultName(fault)];
        int total = 0;
        std::string text;
        for (const auto& [result, n] : results) {
            total += n;
            text += result + " " + std::to_string(n) + "  ";
        }
        std::printf("%-14s %6d  %s(expected %s)\n", FaultName(fault), total, text.c_str(),
                    ExpectedResult(fault));
    }
    std::printf("\nmismatches: %zu\n", mismatches.size());
    for (const std::string& line : mismatches) std::printf("  %s\n", line.c_str());
    for (const std::string& line : unreadable) std::printf("  unreadable line: %s\n", line.c_str());

    const Figures none;
    const Figures first = at_first.value_or(none);
    const Figures last = at_last.value_or(none);
    std::printf("\n%-24s %10s %10s %10s\n", "station, nothing running", "unit 10",
                ("unit " + std::to_string(options->units)).c_str(), "change");
    std::printf("%-24s %10d %10d %+10d\n", "open descriptors", first.fds, last.fds,
                last.fds - first.fds);
    std::printf("%-24s %10d %10d %+10d\n", "threads", first.threads, last.threads,
                last.threads - first.threads);
    std::printf("%-24s %10ld %10ld %+10ld\n", "VmRSS KiB", first.rss_kib, last.rss_kib,
                last.rss_kib - first.rss_kib);
    const std::string closing = units.back().result.empty() ? "(no line)" : units.back().result;
    std::printf(
        "\nclosing unit: %s; station exit status %d (1 expected: units failed by "
        "design)\n",
        closing.c_str(), *exit_status);

    if (broken || !mismatches.empty() || !unreadable.empty() || !strangers.empty() ||
        *exit_status != 1) {
        std::printf("kept for a look: %s\n", dir.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return broken ? 1 : 0;
}
