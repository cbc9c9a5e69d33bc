// A run whose output nobody reads any more (`gimbalctl flash ... | head -1`,
// a closed terminal) loses only what it would have printed: every upgrade
// runs to its end, the report gets every line, and the exit status says the
// output was lost.
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Lines;
using gimbal::testing::SampleFile;
using gimbal::testing::Slurp;
using gimbal::testing::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

// Used both for the file that is sent and for the images expected on the boards, so the two always
// belong together.
constexpr int kKind = 0x13;

// A normal exit fills `status` and leaves `signal` at 0; a kill does the reverse. A run stopped at
// the time limit therefore shows status -1 and signal SIGKILL.
struct Ended {
    int status = -1;  // exit status; -1 when killed or not ended
    int signal = 0;   // the signal that killed it
    std::string err;  // standard error, when it went to a file
};

// Runs gimbalctl with standard output (and, with `err_too`, standard error)
// into a pipe whose read end is closed before it writes anything.
Ended RunIntoClosedPipe(const TempDir& dir, std::vector<std::string> args, bool err_too) {
    const std::string err_file = (dir.path() / "err.txt").string();
    args.insert(args.begin(), GIMBALCTL_PATH);
    // execv takes writable strings and a null pointer at the end. The pointers refer into `args`,
    // which must not change after this loop.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, STDIN_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(err_too ? pipe_fds[1] : err, STDERR_FILENO);
        // The child's copy of the read end has to go as well. While one is open the pipe still has
        // a reader, and output would land in its buffer instead of failing.
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and buffers inherited from the
        // test process, and 127 cannot be mistaken for the expected 5.
        _exit(127);
    }
    // With both read ends closed, a write to the pipe raises SIGPIPE, or fails with EPIPE where
    // that signal is ignored.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    Ended ended;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so this polls every 10 ms up to
    // the limit.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            // Collects the killed child, which also fills `status` for the checks below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    if (!err_too) ended.err = Slurp(err_file);
    return ended;
}

// EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After a
// failed start the caller gets a null pointer.
std::unique_ptr<gimbal::sim::SimulatedGimbal> Gimbal(const std::string& link = {}) {
    gimbal::sim::SimulationOptions options;
    options.paced = false;
    std::string reason;
    auto gimbal = gimbal::sim::SimulatedGimbal::Start(options, &reason, link);
    EXPECT_NE(gimbal, nullptr) << reason;
    return gimbal;
}

TEST(ClosedOutput, EveryUpgradeRunsToItsEndAndTheReportGetsEveryLine) {
    enum class Mode { flash_one, flash_ports, station };
    struct Case {
        Mode mode;
        bool err_too;  // 2>&1 | head
    };
    for (const Case c :
         {Case{Mode::flash_one, false}, Case{Mode::flash_ports, false},
          Case{Mode::flash_ports, true}, Case{Mode::station, false}, Case{Mode::station, true}}) {
        // Indexed by the value of Mode, so the names must keep the order of the enumerators.
        const char* names[] = {"flash with one port", "flash with three ports", "station"};
        SCOPED_TRACE(std::string(names[static_cast<int>(c.mode)]) +
                     (c.err_too ? ", standard error closed too" : ""));
        TempDir dir;
        const std::string report = (dir.path() / "report.jsonl").string();
        const fs::path links = dir.path() / "links";
        fs::create_directory(links);
        std::vector<std::unique_ptr<gimbal::sim::SimulatedGimbal>> gimbals;
        const std::size_t units = c.mode == Mode::flash_one ? 1 : 3;
        for (std::size_t i = 0; i < units; ++i)
            gimbals.push_back(Gimbal((links / ("g" + std::to_string(i))).string()));
        std::vector<std::string> args;
        // The station finds the gimbals through the pattern and ends after --count units; flash is
        // given each port by name.
        if (c.mode == Mode::station) {
            args = {"station", "--match", (links / "g*").string(), "--count",
                    std::to_string(units)};
        } else {
            args = {"flash"};
            for (const auto& gimbal : gimbals) args.insert(args.end(), {"--port", gimbal->path()});
        }
        args.insert(args.end(), {"--pace", "0", "--report", report, SampleFile(dir, kKind)});

        const Ended ended = RunIntoClosedPipe(dir, args, c.err_too);
        // SIGPIPE kills a process by default, so a signal of 0 shows that the run outlived its
        // lost output.
        EXPECT_EQ(ended.signal, 0) << "killed by " << strsignal(ended.signal);
        // The upgrades below are complete, yet the status is not 0: 5 tells the caller that output
        // was lost.
        EXPECT_EQ(ended.status, 5) << ended.err;
        // The message can be checked just where standard error went to a file; in the other cases
        // it was lost along with the output.
        if (!c.err_too) {
            EXPECT_NE(ended.err.find("gimbalctl: standard output could not be written; the "
                                     "upgrades and the report go on\n"),
                      std::string::npos)
                << ended.err;
        }
        const std::vector<std::string> lines = Lines(Slurp(report));
        // One line per gimbal, in no particular order, since the loop below looks at nothing but
        // the result.
        ASSERT_EQ(lines.size(), units);
        for (const std::string& line : lines) EXPECT_EQ(json::parse(line)["result"], "complete");
        const auto bytes = gimbal::sim::MakeSampleFirmware(kKind);
        for (const auto& gimbal : gimbals)
            for (int board = 1; board <= 3; ++board)
                EXPECT_EQ(gimbal->StoredImage(board),
                          gimbal::sim::ExpectedBoardImage(bytes, kKind, board))
                    << gimbal->path() << " ID" << board;
    }
}

}  // namespace
