// Many gimbals from one gimbalctl: 1, 8 and 16 simulated gimbals, each on a
// pseudo-terminal paced at 115200 baud, flashed by one `gimbalctl flash
// --pace 0` with a port each. It prints the wall time against one gimbal
// alone, the tool's CPU share of one core and its peak memory, with the
// targets beside them; it never fails on them.
//
//   fleet_bench [--gimbals N]...   (default: 1, 8, 16)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"

namespace {

// Measures how one gimbalctl process copes with more and more ports. main writes one sample
// firmware file and calls FlashMany for each count in turn; that starts the simulated gimbals,
// runs the tool as a child process, and compares what each gimbal stored with the file. The run
// with a single gimbal has to come first, because its wall time divides all the others in the
// closing table. The same board constant goes into making the file, its suffix and the expected
// images, so the three agree.
constexpr int kThreeBoards = 0x13;
// The column headings in main repeat these limits as text, so change both together. The CPU share
// is a fraction of one core: 0.05 is 5 %.
constexpr double kRatioTarget = 1.10;
constexpr double kCpuShareTarget = 0.05;
constexpr double kRssTargetMiB = 16.0;

// One row of the table. An exit status of -1 means the tool did not exit by itself, and
// images_equal counts gimbals, not boards.
struct Run {
    int gimbals = 0;
    int exit_status = -1;
    double wall_s = 0;
    double cpu_s = 0;
    double max_rss_mib = 0;
    int images_equal = 0;
};

// Gives no value when the bench itself cannot go on: a gimbal that does not start, a failed fork
// or wait. A gimbalctl that fails still yields a Run, with its exit status and figures.
std::optional<Run> FlashMany(int count, const std::filesystem::path& dir,
                             const std::filesystem::path& firmware,
                             const std::vector<std::uint8_t>& file) {
    std::vector<std::unique_ptr<gimbal::sim::SimulatedGimbal>> gimbals;
    std::vector<std::string> args = {GIMBALCTL_PATH, "flash", "--pace", "0"};
    for (int i = 0; i < count; ++i) {
        gimbal::sim::SimulationOptions options;
        // With paced lines the time is set mainly by the bytes, and as each gimbal has its own
        // line, it should hardly grow with the count.
        options.paced = true;
        std::string reason;
        gimbals.push_back(gimbal::sim::SimulatedGimbal::Start(options, &reason));
        if (!gimbals.back()) {
            std::fprintf(stderr, "fleet_bench: no simulated gimbal: %s\n", reason.c_str());
            return std::nullopt;
        }
        args.push_back("--port");
        args.push_back(gimbals.back()->path());
    }
    args.push_back(firmware.string());
    std::vector<char*> argv;
    // Takes pointers into the strings, so `args` must be complete by now: another push_back could
    // move them and leave argv dangling.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string log = (dir / ("gimbals" + std::to_string(count) + ".log")).string();
    // The clock starts before the fork, so the tool's start-up counts as wall time, but starting
    // the gimbals does not.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fleet_bench: fork");
        return std::nullopt;
    }
    // The log path and argv were built before the fork, so the child needs nothing but open, dup2,
    // execv and _exit, which are all async-signal-safe.
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, so no output appears twice; the 127 shows up as the run's exit status.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, so the CPU time and memory of the bench process
    // stay out of the figures.
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("fleet_bench: wait4");
        return std::nullopt;
    }
    // Taken before the gimbals are stopped and compared, which would otherwise lengthen the wall
    // time.
    const auto end = std::chrono::steady_clock::now();

    Run run;
    run.gimbals = count;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.wall_s = std::chrono::duration<double>(end - start).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    for (auto& gimbal : gimbals) {
        gimbal->Stop();
        // A gimbal counts only when all three boards match; after the first mismatch the rest are
        // not compared.
        bool equal = true;
        for (int board = 1; board <= 3; ++board)
            equal = equal && gimbal->StoredImage(board) ==
                                 gimbal::sim::ExpectedBoardImage(file, kThreeBoards, board);
        run.images_equal += equal ? 1 : 0;
    }
    if (run.exit_status != 0)
        std::fprintf(stderr, "fleet_bench: gimbalctl exited with %d; its output is in %s\n",
                     run.exit_status, log.c_str());
    return run;
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        if (arg == "--gimbals" && i + 1 < argc) {
            const long value = std::strtol(argv[++i], &end, 10);
            // Rejects trailing characters such as `8x`, and an empty value too, since that parses
            // as 0. Whatever is rejected falls through to the usage and status 2.
            if (*end == '\0' && value >= 1 && value <= 64) {
                counts.push_back(static_cast<int>(value));
                continue;
            }
        }
        std::fprintf(stderr, "usage: fleet_bench [--gimbals N]...   (default: 1, 8, 16)\n");
        return 2;
    }
    if (counts.empty()) counts = {1, 8, 16};
    // Only the first place is checked: 8, 16 becomes 1, 8, 16, while 8, 1 becomes 1, 8, 1 and
    // measures the single gimbal twice.
    if (counts.front() != 1) counts.insert(counts.begin(), 1);  // the yardstick

    // The flash_bench file: three images, 130,805 image bytes.
    gimbal::sim::SampleFirmwareOptions sample;
    // The sizes are 44,369, 43,296 and 43,140 bytes. At 11,520 bytes a second the images alone
    // keep a line busy for about 11.4 s in each run.
    sample.board_size[0] = 42 * 1056 + 17;
    sample.board_size[1] = 41 * 1056;
    sample.board_size[2] = 40 * 1056 + 900;
    const std::vector<std::uint8_t> file = gimbal::sim::MakeSampleFirmware(kThreeBoards, sample);
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char dir_template[] = "/tmp/fleet_bench_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        std::perror("fleet_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path firmware =
        dir / ("three" + std::string(gimbal::sim::SampleFirmwareSuffix(kThreeBoards)));
    {
        // The enclosing block closes the stream, so the file is written out before the first run
        // reads it.
        std::ofstream out(firmware, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::fprintf(stderr, "fleet_bench: cannot write %s\n", firmware.c_str());
            return 1;
        }
    }
    std::printf("firmware: three images, %zu bytes; gimbals paced at 115200 baud; --pace 0\n",
                file.size());

    std::vector<Run> runs;
    for (const int count : counts) {
        std::printf("flashing %d gimbal%s ...\n", count, count == 1 ? "" : "s");
        std::fflush(stdout);
        const std::optional<Run> run = FlashMany(count, dir, firmware, file);
        if (!run) return 1;
        runs.push_back(*run);
    }

    const double alone = runs.front().wall_s;
    std::printf("\n%-8s %-6s %-9s %-16s %-18s %-16s %s\n", "gimbals", "exit", "wall s",
                "vs one (<1.10)", "CPU % core (<5)", "peak RSS MiB (<16)", "images ok");
    for (const Run& run : runs) {
        const double ratio = run.wall_s / alone;
        const double share = run.cpu_s / run.wall_s;
        char ratio_text[32];
        char cpu_text[32];
        char rss_text[32];
        // The verdict uses the unrounded figure: a ratio of 1.1004 prints as 1.100 and is still
        // MISSED.
        std::snprintf(ratio_text, sizeof ratio_text, "%.3f %s", ratio,
                      Verdict(ratio <= kRatioTarget));
        std::snprintf(cpu_text, sizeof cpu_text, "%.2f %s", share * 100.0,
                      Verdict(share < kCpuShareTarget));
        std::snprintf(rss_text, sizeof rss_text, "%.1f %s", run.max_rss_mib,
                      Verdict(run.max_rss_mib < kRssTargetMiB));
        std::printf("%-8d %-6d %-9.2f %-16s %-18s %-18s %d/%d\n", run.gimbals, run.exit_status,
                    run.wall_s, ratio_text, cpu_text, rss_text, run.images_equal, run.gimbals);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
