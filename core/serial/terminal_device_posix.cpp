#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/serial/terminal_device.h"

namespace gimbal {
namespace {

std::string_view TypeName(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISREG(mode)) return "a regular file";
    return "not a device";
}

}  // namespace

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
        return path + " is " + std::string(TypeName(info.st_mode)) + ", not a serial port";
    std::ifstream file("/proc/tty/drivers");
    if (!file) return {};  // no list to ask: a character device is given the benefit
    std::ostringstream drivers;
    drivers << file.rdbuf();
    if (TerminalDriverListCovers(drivers.str(), ::major(info.st_rdev), ::minor(info.st_rdev)))
        return {};
    return path + " is a character device of no terminal driver, not a serial port";
}

}  // namespace gimbal
