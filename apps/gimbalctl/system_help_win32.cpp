// Windows names its ports COMn and has no pseudo-terminals, so neither the
// simulated gimbal nor `--port sim` is offered.
#include "apps/gimbalctl/system_help.h"

namespace gimbalctl {

const SystemHelp& ThisSystemHelp() {
    static constexpr SystemHelp kHelp{"port name", "COM3", "COM4", "", false, ""};
    return kHelp;
}

}  // namespace gimbalctl
