#pragma once
// gimbalctl: the tool's jobs from a terminal. Each subcommand is a thin call
// into the core; Main() can be called by tests with their own streams.
#include <iosfwd>
#include <string>
#include <vector>

namespace gimbalctl {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,  // refused, timed out, watchdog, erase failure, no reply
    kExitUsage = 2,
    kExitBadFile = 3,      // illegal or unreadable firmware file
    kExitPortError = 4,    // the port cannot be opened
    kExitReportError = 5,  // all else went well but the report could not be written
};

struct Io {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool err_is_terminal = false;  // progress bar on standard error
    bool in_is_terminal = false;   // guided calibration asks at the prompt
};

using Args = std::vector<std::string>;  // the arguments after the subcommand

int Main(const Args& argv, Io& io);

int RunPorts(const Args& args, Io& io);
int RunInfo(const Args& args, Io& io);
int RunFlash(const Args& args, Io& io);
// flash with one --port is RunFlash; with several, RunFlashPorts.
int RunFlashCommand(const Args& args, Io& io);
int RunFlashPorts(const Args& args, Io& io);
int RunStation(const Args& args, Io& io);
int RunCalibrate(const Args& args, Io& io);
int RunSimulate(const Args& args, Io& io);

// Prints "gimbalctl: <reason>" and the usage to standard error; returns 2.
int UsageError(Io& io, const std::string& reason);
void PrintUsage(std::ostream& out);

}  // namespace gimbalctl
