/*
 * Parses the arguments and carries out the one action they name: usage text, version, a usage
 * error, or the function the parsed line holds for its subcommand. A subcommand's status then
 * passes through a final flush and stream check, which turns success into kExitOutputError when an
 * output was lost and leaves any other status as it was.
 */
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

bool NoteLostOutput(Io& io) {
    // A stream keeps its fail state, so later calls still return true, while `output_lost_said`
    // holds the message to one.
    const bool out_lost = io.out.fail();
    if (out_lost && !io.output_lost_said) {
        io.output_lost_said = true;
        io.err << "gimbalctl: standard output could not be written; the upgrades and the "
                  "report go on\n"
               << std::flush;
    }
    return out_lost || io.err.fail();
}

namespace {

// Nothing is lost by a closed output but what it would have shown: the exit
// status says so when nothing worse happened.
int WithOutputsChecked(Io& io, int status) {
    io.out.flush();
    io.err.flush();
    if (NoteLostOutput(io) && status == kExitOk) return kExitOutputError;
    return status;
}

}  // namespace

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
    return WithOutputsChecked(io, line.run(line, io));
}

}  // namespace gimbalctl
