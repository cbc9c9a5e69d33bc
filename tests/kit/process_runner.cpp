/*
 * Runs one program to its end and collects its output, exit status, times and peak memory.
 * Standard input and output go through files with fixed names in the request's directory, so runs
 * at the same time need separate directories. Standard error goes to its own file, into the output
 * file, or to a pseudo-terminal that the parent reads while the program runs. Setup errors before
 * the child exists are returned in failure.
 */
#include "tests/kit/process_runner.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gimbal::kit {
namespace {

// Reads errno, so call it before any other call that may change it, such as the close() calls
// after a failed fork.
std::string OsText(const char* what) {
    return std::string(what) + ": " + std::generic_category().message(errno);
}

std::chrono::microseconds CpuTime(const rusage& usage) {
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

}  // namespace

// A file that can't be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A final newline adds no extra line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

ProcessRun RunProcess(const ProcessRequest& request) {
    ProcessRun run;
    if (request.argv.empty()) {
        run.failure = "no program to run";
        return run;
    }
    const std::string in_path = (request.dir / "stdin").string();
    const std::string out_path = (request.dir / "stdout").string();
    const std::string err_path = (request.dir / "stderr").string();
    if (request.input) {
        std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
        in << *request.input;
        if (!in) {
            run.failure = "cannot write " + in_path;
            return run;
        }
    }
    // execv takes writable, null-terminated pointers. They point into this copy, so args must not
    // change once argv is filled.
    std::vector<std::string> args = request.argv;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int master = -1;
    int slave = -1;
    if (request.err_on_terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        run.failure = OsText("openpty");
        return run;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        run.failure = OsText("fork");
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        return run;
    }
    // The child leaves through _exit so it doesn't flush stdio buffers inherited from the parent.
    // Status 127 means a file could not be opened or the program not started, unless the program
    // itself returned 127.
    if (pid == 0) {
        const int in = open(request.input ? in_path.c_str() : "/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With err_to_out both streams share one open file and its offset, so neither overwrites
        // the other.
        const int err = request.err_on_terminal ? slave
                        : request.err_to_out
                            ? out
                            : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wait_status = 0;
    rusage usage{};
    if (request.err_on_terminal) {
        close(slave);
        // Drain the terminal while the program runs, so it never blocks on it.
        char buffer[4096];
        for (;;) {
            // The 100 ms limit lets the loop notice an exit when no output comes. After a
            // successful read it polls again before asking about the exit.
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
        // A signal can interrupt the wait, so it is repeated until the child is reaped.
        while (wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
        }
        if (!request.err_to_out) run.err = Slurp(err_path);
    }
    run.wall = std::chrono::steady_clock::now() - start;
    run.cpu = CpuTime(usage);
    run.max_rss_kib = usage.ru_maxrss;  // kibibytes on Linux
    // A program ended by a signal has no exit code, so status keeps its initial value.
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    run.out = Slurp(out_path);
    return run;
}

}  // namespace gimbal::kit
