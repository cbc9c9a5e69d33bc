#pragma once
// Which paths may be opened as a port. Opening a device already acts on it
// (a watchdog starts counting), and opening a FIFO for writing waits for a
// reader, so a path is judged by its type and device number before `open`.
#include <string>

namespace gimbal {

// Empty when `path` names a character device served by a terminal driver (a
// serial port or a pseudo-terminal); otherwise why it is no port, in one
// line: "PATH is a FIFO, not a serial port". A path that does not exist is
// left to `open`, which says so in the system's words.
std::string NotATerminalDevice(const std::string& path);

// The kernel's list of terminal drivers (/proc/tty/drivers): true when a
// line covers the device number `major`:`minor`.
bool TerminalDriverListCovers(const std::string& drivers, unsigned major, unsigned minor);

}  // namespace gimbal
