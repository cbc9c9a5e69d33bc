/*
 * Supplies the help's values for POSIX systems: ports are device paths under /dev, and the
 * simulator is offered.
 */
#include "apps/gimbalctl/system_help.h"

namespace gimbalctl {

const SystemHelp& ThisSystemHelp() {
    static constexpr SystemHelp kHelp{"device path",  "/dev/ttyUSB0",
                                      "/dev/ttyUSB1", "/tmp/gimbal",
                                      true,           "/dev/tty, /dev/console and /dev/tty0-63"};
    return kHelp;
}

}  // namespace gimbalctl
