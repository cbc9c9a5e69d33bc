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
    kExitOutputError = 5,  // all else went well but standard output or error could not be written
    kExitNoRelease = 6,    // the catalogue has no release for the gimbal's hardware
    kExitUpdateAvailable = 10,  // check: the catalogue has a newer release for the gimbal
};

struct Io {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool err_is_terminal = false;   // progress bar on standard error
    bool in_is_terminal = false;    // guided calibration asks at the prompt
    bool output_lost_said = false;  // see NoteLostOutput
};

// Says once, on standard error, that standard output could not be written
// (a closed pipe or terminal); the run goes on. True when either output has
// failed so far.
bool NoteLostOutput(Io& io);

using Args = std::vector<std::string>;  // the arguments after the program's name

// Reads the command line and runs the subcommand it names.
int Main(const Args& argv, Io& io);

struct PortsOptions;
struct InfoOptions;
struct FlashOptions;
struct StationOptions;
struct CalibrateOptions;
struct SimulateOptions;
struct CatalogueOptions;
struct CheckOptions;

int RunPorts(const PortsOptions& options, Io& io);
int RunInfo(const InfoOptions& options, Io& io);
int RunFlash(const FlashOptions& options, Io& io);
int RunStation(const StationOptions& options, Io& io);
int RunCalibrate(const CalibrateOptions& options, Io& io);
int RunSimulate(const SimulateOptions& options, Io& io);
int RunCatalogue(const CatalogueOptions& options, Io& io);
int RunCheck(const CheckOptions& options, Io& io);

// Prints "gimbalctl: <reason>" and the usage to standard error; returns 2.
int UsageError(Io& io, const std::string& reason);
void PrintUsage(std::ostream& out);

}  // namespace gimbalctl
