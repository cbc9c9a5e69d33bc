#pragma once
// Why a port could not be opened, in the tool's terms and the system's words.
#include <string>

namespace gimbal {

enum class SerialErrc {
    none,
    invalid_name,  // no port selected, or a name/number outside the rules
    no_such_device,
    busy,  // another program holds the port
    permission_denied,
    setup_failed,    // the device opened but refused the line settings
    watcher_failed,  // the watcher thread could not be started
    io_error,
    device_lost,  // the open device went away (unplugged, switched off)
    timed_out,    // a write could not hand over its bytes within the write time-out
};

// The set-up step a port refused after it opened; each has its own notice
// (core/ops/notices.h).
enum class SetupStep { none, buffers, line, timeouts, purge };

struct SerialError {
    SerialErrc code = SerialErrc::none;
    int os_errno = 0;
    std::string os_text;  // the system's own message, if any
    std::string hint;     // what usually helps (dialout group, a program to stop)
    SetupStep setup_step = SetupStep::none;  // setup_failed: the step that failed

    // One or two lines for a message box's detail text or a terminal.
    std::string Describe() const;
};

}  // namespace gimbal
