// Which paths may be opened as a port, judged before they are opened: only
// character devices of a terminal driver pass.
#include "core/serial/terminal_device.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/serial/com_class.h"
#include "tests/support/firmware_builder.h"

namespace gimbal {
namespace {

TEST(TerminalDriverList, CoversTheDeviceNumbersOfItsLines) {
    const std::string drivers =
        "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
        "usbserial            /dev/ttyUSB   188 0-511 serial\n"
        "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
        "broken               /dev/x        200 a-b serial\n";
    struct Case {
        unsigned major, minor;
        bool covered;
    };
    for (const Case& c :
         {Case{5, 0, true}, Case{5, 1, false}, Case{188, 0, true}, Case{188, 511, true},
          Case{188, 512, false}, Case{136, 7, true}, Case{1, 3, false}, Case{200, 0, false}})
        EXPECT_EQ(TerminalDriverListCovers(drivers, c.major, c.minor), c.covered)
            << c.major << ":" << c.minor;
}

TEST(TerminalDevice, OnlyATerminalIsAPortAndNothingElseIsOpened) {
    testing::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir.Write("file", {1});
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[PATH_MAX];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    const std::string pty = name;
    const std::string link = (dir.path() / "by-id-link").string();
    std::filesystem::create_symlink(pty, link);
    struct Case {
        std::string path;
        std::string why;
    };
    const Case cases[] = {
        {pty, ""},
        {link, ""},
        {(dir.path() / "missing").string(), ""},  // open says so in the system's words
        {fifo, fifo + " is a FIFO, not a serial port"},
        {dir.path().string(), dir.path().string() + " is a directory, not a serial port"},
        {file, file + " is a regular file, not a serial port"},
        {"/dev/null", "/dev/null is a character device of no terminal driver, not a serial port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NotATerminalDevice(c.path), c.why);
        // The port says the same and never blocks on the FIFO.
        if (c.why.empty()) continue;
        _thread_com port;
        EXPECT_FALSE(port.open(c.path, 115200));
        EXPECT_EQ(port.last_error().os_text, c.why);
    }
    close(master);
    close(slave);
}

}  // namespace
}  // namespace gimbal
