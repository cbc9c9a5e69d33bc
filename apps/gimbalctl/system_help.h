#pragma once
// What gimbalctl's help offers on the system it is built for: only what
// works there. One definition per system, chosen by the build.
#include <string_view>

namespace gimbalctl {

struct SystemHelp {
    // What a port is called here: "device path", "port name".
    std::string_view port_kind;
    // Ports as a user of this system names them, for the examples.
    std::string_view port;
    std::string_view second_port;
    // A place for `simulate --link` in the examples.
    std::string_view link;
    // `simulate` and `--port sim` work here (they need pseudo-terminals).
    bool simulator;
    // The user's own terminals, never taken as ports; empty where there are none.
    std::string_view never_ports;
};

const SystemHelp& ThisSystemHelp();

}  // namespace gimbalctl
