// A signal that ends gimbalctl before it closes its ports (one no command is
// catching at that moment) must not leave a terminal raw at another speed:
// the ports' settings are put back, then the signal ends the program as it
// would have.
#include <csignal>

#include "apps/gimbalctl/fatal_signals.h"
#include "core/serial/terminal_device.h"

namespace gimbalctl {
namespace {

extern "C" void RestorePortsAndDie(int signo) {
    gimbal::RestoreOpenPortSettings();
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

}  // namespace

void RestorePortsOnFatalSignals() {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = RestorePortsAndDie;
        sigemptyset(&action.sa_mask);
        // A signal ignored by the parent (nohup) stays ignored.
        struct sigaction old {};
        if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signo, &action, nullptr);
    }
}

}  // namespace gimbalctl
