#pragma once
// Runs a program as a user runs it, in a child process, and collects what it
// said, how it ended and what it cost. For the end-to-end tests and the
// benchmarks; it needs no test framework.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gimbal::kit {

struct ProcessRequest {
    std::vector<std::string> argv;  // the program's path first
    // Where the output files go (stdout, stderr); must exist.
    std::filesystem::path dir;
    // Standard input; /dev/null when none.
    std::optional<std::string> input;
    // Standard error to a pseudo-terminal read as the program runs, for
    // programs that write differently to a terminal.
    bool err_on_terminal = false;
    // Standard error into the same file as standard output, in order.
    bool err_to_out = false;
};

struct ProcessRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration wall{};
    std::chrono::microseconds cpu{};  // user + system time of the child
    long max_rss_kib = 0;
    // Why the child could not be run; empty when it ran.
    std::string failure;
};

ProcessRun RunProcess(const ProcessRequest& request);

// The whole content of a file; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);
std::vector<std::string> Lines(const std::string& text);

}  // namespace gimbal::kit
