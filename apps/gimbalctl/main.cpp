#include <csignal>
#include <iostream>

#include <unistd.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/fatal_signals.h"

int main(int argc, char** argv) {
    gimbalctl::RestorePortsOnFatalSignals();
    // A closed pipe or terminal on an output ends no upgrade: the write fails,
    // Main notes it, and the runs and the report go on.
    std::signal(SIGPIPE, SIG_IGN);
    gimbalctl::Args args(argv + 1, argv + argc);
    gimbalctl::Io io{std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1,
                     isatty(STDIN_FILENO) == 1};
    return gimbalctl::Main(args, io);
}
