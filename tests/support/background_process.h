#pragma once
// gimbalctl running in the background while a test acts on it (plugs
// gimbals in, sends signals), started in the test's directory with its
// output in files there.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/process_runner.h"
#include "tests/support/firmware_builder.h"

namespace gimbal::testing {

using namespace std::chrono_literals;

class Background {
  public:
    Background(const TempDir& dir, std::vector<std::string> args)
        : dir_(dir.path().string()),
          out_((dir.path() / "station.out").string()),
          err_((dir.path() / "station.err").string()) {
        args.insert(args.begin(), GIMBALCTL_PATH);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void Signal(int signo) { kill(pid_, signo); }
    // The exit status, or -1 when it has not ended within `limit`.
    int Wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }
    std::string out() const { return kit::Slurp(out_); }
    std::string err() const { return kit::Slurp(err_); }

  private:
    std::string dir_;
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
};

// Waits (polling; real processes, real time) until `done` or the limit.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace gimbal::testing
