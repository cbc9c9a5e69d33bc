#include "cli.h"

#include <iostream>
#include <string_view>

namespace gimbalctl {
namespace {

struct Command {
    std::string_view name;
    int (*run)(const Args&, Io&);
};

constexpr Command kCommands[] = {
    {"ports", RunPorts},         {"info", RunInfo},         {"flash", RunFlash},
    {"calibrate", RunCalibrate}, {"simulate", RunSimulate},
};

}  // namespace

void PrintUsage(std::ostream& out) {
    out << "usage: gimbalctl COMMAND [OPTIONS]\n"
           "\n"
           "commands:\n"
           "  ports                               list the serial ports\n"
           "  info FILE                           show what a firmware file holds\n"
           "  flash --port PORT [--pace MS] FILE  upgrade the gimbal's firmware\n"
           "  calibrate --port PORT COMMAND       send one calibration command\n"
           "  simulate [--link PATH] [FAULTS]     run a simulated gimbal\n"
           "\n"
           "calibration commands:\n"
           "  init-gyro calibrate-acc read-acc reset-params read-version save-all\n"
           "  joystick-middle joystick-up joystick-down joystick-left joystick-right\n"
           "  joystick-save joystick (guided)\n"
           "\n"
           "options:\n"
           "  --port PORT     device path (/dev/ttyUSB0), or sim for a simulated gimbal\n"
           "  --lang en|zh    language of the log and status texts (default en)\n"
           "  --pace MS       pause after each served packet (default 150)\n"
           "  --trace         hex dump of every frame on standard error\n"
           "  -h, --help      this text\n"
           "\n"
           "exit status: 0 done, 1 failed or no reply, 2 usage, 3 bad firmware file,\n"
           "             4 port cannot be opened\n";
}

int UsageError(Io& io, const std::string& reason) {
    io.err << "gimbalctl: " << reason << "\n";
    PrintUsage(io.err);
    return kExitUsage;
}

int Main(const Args& argv, Io& io) {
    if (argv.empty()) return UsageError(io, "no command given");
    const std::string& name = argv.front();
    if (name == "-h" || name == "--help" || name == "help") {
        PrintUsage(io.out);
        return kExitOk;
    }
    const Args rest(argv.begin() + 1, argv.end());
    for (const Command& command : kCommands)
        if (command.name == name) return command.run(rest, io);
    return UsageError(io, "unknown command '" + name + "'");
}

}  // namespace gimbalctl
