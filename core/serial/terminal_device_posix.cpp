#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/files/file_type_name.h"
#include "core/serial/terminal_device.h"

namespace gimbal {
namespace {

// The controlling terminal's number, from field 7 of /proc/self/stat (0 when
// there is none). The command name before it may hold spaces and brackets.
std::optional<DeviceNumber> ControllingTerminal() {
    std::ifstream file("/proc/self/stat");
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    long parent = 0, group = 0, session = 0, tty = 0;
    if (!(fields >> state >> parent >> group >> session >> tty) || tty == 0) return std::nullopt;
    const auto number = static_cast<unsigned long>(tty);
    return DeviceNumber{static_cast<unsigned>((number >> 8) & 0xFFF),
                        static_cast<unsigned>((number & 0xFF) | ((number >> 12) & 0xFFF00))};
}

// A console reached through a name of its own in a container, where /dev/tty
// and /dev/console may be other devices bound in their place.
std::string_view OwnTerminalByName(const std::string& path) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    if (error) return {};
    if (real == "/dev/tty") return "the controlling terminal";
    if (real == "/dev/console") return "the system console";
    return {};
}

}  // namespace

std::string_view UsersOwnTerminal(DeviceNumber device, std::optional<DeviceNumber> controlling) {
    constexpr unsigned kTtyMajor = 4;   // virtual consoles, then the serial ports ttyS*
    constexpr unsigned kAuxMajor = 5;   // /dev/tty, /dev/console, /dev/ptmx
    constexpr unsigned kConsoles = 64;  // /dev/tty0 .. /dev/tty63
    if (device == DeviceNumber{kAuxMajor, 0}) return "the controlling terminal";
    if (device == DeviceNumber{kAuxMajor, 1}) return "the system console";
    if (device.major == kTtyMajor && device.minor < kConsoles) return "a virtual console";
    if (controlling && device == *controlling) return "the controlling terminal";
    return {};
}

bool TerminalDriverListCovers(const std::string& drivers, unsigned major, unsigned minor) {
    // "NAME NODE MAJOR MINOR[-LAST] TYPE", one driver per line.
    std::istringstream lines(drivers);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, node, minors;
        unsigned line_major = 0;
        if (!(fields >> name >> node >> line_major >> minors) || line_major != major) continue;
        const std::size_t dash = minors.find('-');
        const std::string_view low = std::string_view(minors).substr(0, dash);
        const std::string_view high =
            dash == std::string::npos ? low : std::string_view(minors).substr(dash + 1);
        unsigned first = 0;
        unsigned last = 0;
        if (std::from_chars(low.data(), low.data() + low.size(), first).ec != std::errc() ||
            std::from_chars(high.data(), high.data() + high.size(), last).ec != std::errc())
            continue;
        if (minor >= first && minor <= last) return true;
    }
    return false;
}

std::string NotATerminalDevice(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    if (!S_ISCHR(info.st_mode))
        return path + " is " + std::string(FileTypeName(info.st_mode)) + ", not a serial port";
    const DeviceNumber number{::major(info.st_rdev), ::minor(info.st_rdev)};
    std::string_view own = UsersOwnTerminal(number, ControllingTerminal());
    if (own.empty()) own = OwnTerminalByName(path);
    if (!own.empty()) return path + " is " + std::string(own) + ", not a serial port";
    std::ifstream file("/proc/tty/drivers");
    if (!file) return {};  // no list to ask: a character device is given the benefit
    std::ostringstream drivers;
    drivers << file.rdbuf();
    if (TerminalDriverListCovers(drivers.str(), ::major(info.st_rdev), ::minor(info.st_rdev)))
        return {};
    return path + " is a character device of no terminal driver, not a serial port";
}

}  // namespace gimbal
