#include "apps/gimbalctl/cli.h"

#include <iostream>
#include <string_view>

namespace gimbalctl {
namespace {

struct Command {
    std::string_view name;
    int (*run)(const Args&, Io&);
};

constexpr Command kCommands[] = {
    {"ports", RunPorts},         {"info", RunInfo},         {"flash", RunFlashCommand},
    {"calibrate", RunCalibrate}, {"simulate", RunSimulate}, {"station", RunStation},
};

}  // namespace

void PrintUsage(std::ostream& out) {
    out << "usage: gimbalctl COMMAND [OPTIONS]\n"
           "\n"
           "commands:\n"
           "  ports [--json]                      list the serial ports and what they are\n"
           "  info [--json] FILE                  show what a firmware file holds\n"
           "  flash --port PORT [--pace MS] FILE  upgrade the gimbal's firmware\n"
           "  flash --port P1 --port P2 ... FILE  upgrade several gimbals at once\n"
           "  station [--match GLOB]... [--count N] FILE\n"
           "                                      upgrade every port that appears\n"
           "  calibrate --port PORT [--json] COMMAND\n"
           "                                      send one calibration command\n"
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
           "  --report FILE   flash, station: append a JSON line per port and run\n"
           "  --match GLOB    station: the ports to watch (default /dev/ttyUSB* and\n"
           "                  /dev/ttyACM*; COM* on Windows); may be repeated\n"
           "  --count N       station: end after N units\n"
           "  --settle MS     station: try a port that does not open again for MS\n"
           "                  (default 3000)\n"
           "  --read-versions flash, station: read the gimbal's versions before and\n"
           "                  after the upgrade into the report\n"
           "  --json          info, calibrate: one JSON document instead of the text\n"
           "  -h, --help      this text\n"
           "\n"
           "simulate options (faults are seeded, so a run repeats):\n"
           "  --link PATH             make PATH a symbolic link to the device\n"
           "  --refuse 1|2            refuse the start command\n"
           "  --silent                answer nothing at all\n"
           "  --erase-fail BOARD      board 1, 2 or 3 reports a failed flash erase\n"
           "  --corrupt RATE          change bytes at RATE (0.001 or 1/1000), both ways\n"
           "  --corrupt-frames RATE   damage one byte in frames at RATE, both ways\n"
           "  --drop RATE             lose bytes at RATE, both ways\n"
           "  --noise                 junk bytes between frames\n"
           "  --stall-after BYTES     fall silent after receiving BYTES ...\n"
           "  --stall-ms MS           ... for MS milliseconds (default 30000)\n"
           "  --hangup-after BYTES    close the line after receiving BYTES\n"
           "  --seed N                seed of the faults (default 1)\n"
           "  --no-pace               no 115200 baud line timing\n"
           "  --gyro X,Y,Z            gyroscope readings\n"
           "  --acc X,Y,Z             accelerometer readings\n"
           "  --joystick M1,M2,UP,DOWN,LEFT,RIGHT  joystick readings\n"
           "  --versions HW,FW        hardware and firmware versions (1.005,2.020)\n"
           "\n"
           "exit status: 0 done, 1 failed or no reply, 2 usage, 3 bad firmware file,\n"
           "             4 port cannot be opened; with several ports and for the\n"
           "             station: 0 all complete, 1 otherwise, 3 bad firmware file;\n"
           "             5 all else went well but the report could not be written\n";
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
    for (const std::string& arg : rest) {
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            PrintUsage(io.out);
            return kExitOk;
        }
    }
    for (const Command& command : kCommands)
        if (command.name == name) return command.run(rest, io);
    return UsageError(io, "unknown command '" + name + "'");
}

}  // namespace gimbalctl
