#pragma once
// gimbalctl run as a user runs it, for the end-to-end tests: the binary in a
// child process (GIMBALCTL_PATH), and a simulated gimbal the test holds so it
// can read what the boards stored.
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/gimbalctl/simulated_gimbal.h"
#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "tests/support/firmware_builder.h"

namespace gimbal::testing {

struct ProcessRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration wall{};
    std::chrono::microseconds cpu{};  // user + system time of the child
};

inline std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs gimbalctl with `args`; standard output to a file, standard error to a
// file or, with `err_on_terminal`, to a pseudo-terminal read as it goes.
inline ProcessRun Gimbalctl(const TempDir& dir, std::vector<std::string> args,
                            bool err_on_terminal = false) {
    const std::string out_path = (dir.path() / "stdout").string();
    const std::string err_path = (dir.path() / "stderr").string();
    args.insert(args.begin(), GIMBALCTL_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int master = -1;
    int slave = -1;
    if (err_on_terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            err_on_terminal ? slave : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProcessRun run;
    int wait_status = 0;
    rusage usage{};
    if (err_on_terminal) {
        close(slave);
        // Drain the terminal while the program runs, so it never blocks on it.
        char buffer[4096];
        for (;;) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 100) > 0) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) {
                    run.err.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (wait4(pid, &wait_status, WNOHANG, &usage) == pid) break;
        }
        close(master);
    } else {
        wait4(pid, &wait_status, 0, &usage);
        run.err = Slurp(err_path);
    }
    run.wall = std::chrono::steady_clock::now() - start;
    run.cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    run.out = Slurp(out_path);
    return run;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A simulated gimbal this test holds.
class HeldGimbal {
  public:
    explicit HeldGimbal(gimbalctl::SimulationOptions options = {}) {
        std::string reason;
        gimbal_ = gimbalctl::SimulatedGimbal::Start(options, &reason);
        EXPECT_NE(gimbal_, nullptr) << reason;
    }
    const std::string& path() const { return gimbal_->path(); }
    Bytes Stored(int board) {
        Bytes image;
        gimbal_->WithDevice([&](gimbal::sim::GimbalDevice& device) {
            const auto stored = device.StoredImage(board);
            image.assign(stored.begin(), stored.end());
        });
        return image;
    }
    gimbalctl::SimulatedGimbal& gimbal() { return *gimbal_; }

  private:
    std::unique_ptr<gimbalctl::SimulatedGimbal> gimbal_;
};

inline std::string SampleFile(const TempDir& dir, int kind) {
    return dir.Write("sample" + std::string(gimbal::sim::SampleFirmwareSuffix(kind)),
                     gimbal::sim::MakeSampleFirmware(kind));
}

}  // namespace gimbal::testing
