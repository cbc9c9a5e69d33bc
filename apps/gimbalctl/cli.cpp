#include "apps/gimbalctl/cli.h"

#include <iostream>

#include "apps/gimbalctl/command_line.h"
#include "core/version.h"

namespace gimbalctl {

int UsageError(Io& io, const std::string& reason) {
    io.err << "gimbalctl: " << reason << "\n";
    PrintUsage(io.err);
    return kExitUsage;
}

int Main(const Args& argv, Io& io) {
    const CommandLine line = ParseCommandLine(argv);
    switch (line.action) {
        case CommandLine::Action::help:
            PrintUsage(io.out);
            return kExitOk;
        case CommandLine::Action::version:
            io.out << "gimbalctl " << GIMBAL_VERSION_STRING << "\n";
            return kExitOk;
        case CommandLine::Action::error:
            return UsageError(io, line.error);
        case CommandLine::Action::run:
            break;
    }
    return line.run(line, io);
}

}  // namespace gimbalctl
