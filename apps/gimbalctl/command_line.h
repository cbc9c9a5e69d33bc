#pragma once
// gimbalctl's command line: one parser (CLI11) declares every subcommand, its
// options, their values and their checks. The usage, the installed bash
// completion and the man page's lists are all made from that declaration.
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/session.h"
#include "apps/gimbalctl/simulation_options.h"

namespace gimbalctl {

struct PortsOptions {
    bool json = false;
};

struct InfoOptions {
    CommonOptions common;
    bool json = false;
    std::vector<std::string> operands;
};

// Choosing each gimbal's firmware from a release catalogue.
struct CatalogueChoiceOptions {
    std::string catalogue;  // empty: the one file given
    std::string trust;      // a public key file; empty: the catalogue is taken unsigned
    bool reinstall = false;
};

struct FlashOptions {
    CommonOptions common;  // common.port: the first --port
    std::vector<std::string> ports;
    std::string report;  // empty: no report
    bool read_versions = false;
    CatalogueChoiceOptions choice;
    std::vector<std::string> operands;
};

struct StationOptions {
    CommonOptions common;
    std::vector<std::string> patterns;  // empty: the default ones
    std::optional<long long> count;
    std::optional<std::chrono::milliseconds> settle;
    std::string report;
    bool read_versions = false;
    CatalogueChoiceOptions choice;
    std::vector<std::string> operands;
};

// catalogue add|check|keygen|sign ...
struct CatalogueOptions {
    std::string notes_en;
    std::string notes_zh;
    std::string key;                    // sign: the secret key file
    std::string trust;                  // check: the public key the signature must verify with
    std::vector<std::string> operands;  // the action, then its operands
};

struct CheckOptions {
    CommonOptions common;
    CatalogueChoiceOptions choice;
    std::vector<std::string> operands;  // none
};

struct CalibrateOptions {
    CommonOptions common;
    bool json = false;
    std::vector<std::string> operands;
};

struct SimulateOptions {
    std::string link;
    SimulationOptions gimbal;
    std::vector<std::string> operands;
};

// What the arguments ask for, with the options of the chosen subcommand.
struct CommandLine {
    enum class Action { run, help, version, error };
    Action action = Action::error;
    std::string command;  // the subcommand that runs
    std::string error;    // Action::error: one line, e.g. "unknown option '--x'"
    int (*run)(const CommandLine&, Io&) = nullptr;

    PortsOptions ports;
    InfoOptions info;
    FlashOptions flash;
    StationOptions station;
    CalibrateOptions calibrate;
    SimulateOptions simulate;
    CatalogueOptions catalogue;
    CheckOptions check;
};

CommandLine ParseCommandLine(const Args& args);

// The parser's own description of itself, for the usage and the generated files.
struct OptionInfo {
    std::string name;   // "--port"
    std::string value;  // "PORT"; empty for a flag
    std::string description;
    std::string group;  // kFaultGroup for the simulated gimbal's faults and readings
    bool required = false;
    bool repeatable = false;
};

struct CommandInfo {
    std::string name;
    std::string description;
    std::string operand;  // "FILE", "COMMAND"; empty when it takes none
    std::vector<OptionInfo> options;
};

inline constexpr std::string_view kFaultGroup = "FAULTS";

std::vector<CommandInfo> DescribeCommands();
// The options that stand before the subcommand (--help, --version).
std::vector<OptionInfo> DescribeGlobalOptions();
// The names `calibrate` takes: the command table's, then the guided "joystick".
std::vector<std::string> CalibrationCommandNames();

inline constexpr std::string_view kGuidedJoystick = "joystick";

}  // namespace gimbalctl
