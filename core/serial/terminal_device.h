#pragma once
// Which paths may be opened as a port. Opening a device already acts on it
// (a watchdog starts counting), and opening a FIFO for writing waits for a
// reader, so a path is judged by its type and device number before `open`.
#include <optional>
#include <string>
#include <string_view>

namespace gimbal {

// Empty when `path` names a character device served by a terminal driver (a
// serial port or a pseudo-terminal) that is none of the user's own terminals;
// otherwise why it is no port, in one line: "PATH is a FIFO, not a serial
// port", "/dev/tty is the controlling terminal, not a serial port". A path that does not exist is
// left to `open`, which says so in the system's words.
std::string NotATerminalDevice(const std::string& path);

// The user's own terminals, never a port: frames written there garble the
// screen and leave it raw. The controlling terminal's alias (/dev/tty, 5:0),
// the console (5:1), the virtual consoles (/dev/tty0 to /dev/tty63, 4:0 to
// 4:63), and the device that is this process's controlling terminal
// (`controlling`, none without one). Empty for any other device number,
// else what it is: "the controlling terminal".
struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
    bool operator==(const DeviceNumber&) const = default;
};
std::string_view UsersOwnTerminal(DeviceNumber device, std::optional<DeviceNumber> controlling);

// Puts back the settings of every port this process still holds open, as
// closing would. Async-signal-safe: for a program ended by a signal before
// it could close its ports.
void RestoreOpenPortSettings();

// The kernel's list of terminal drivers (/proc/tty/drivers): true when a
// line covers the device number `major`:`minor`.
bool TerminalDriverListCovers(const std::string& drivers, unsigned major, unsigned minor);

}  // namespace gimbal
