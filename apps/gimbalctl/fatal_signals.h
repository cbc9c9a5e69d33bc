#pragma once
// The last word on SIGINT, SIGTERM, SIGHUP and SIGQUIT while no command
// catches them: every open port's settings are put back before the signal
// ends the program. A command's own catcher takes over while it runs.

namespace gimbalctl {

void RestorePortsOnFatalSignals();

}  // namespace gimbalctl
