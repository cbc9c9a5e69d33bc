// Which paths may be opened as a port, judged before they are opened: only
// character devices of a terminal driver pass.
#include "core/serial/terminal_device.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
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

// Frames written into the user's own terminal garble it and leave it raw:
// its aliases, the console and the virtual consoles are never ports, while
// every other terminal (serial adapters, pseudo-terminals) still is.
TEST(TerminalDevice, TheUsersOwnTerminalIsNeverAPort) {
    const DeviceNumber own_pty{136, 3};
    struct Case {
        DeviceNumber device;
        std::optional<DeviceNumber> controlling;
        std::string_view kind;
    };
    const Case cases[] = {
        {{5, 0}, std::nullopt, "the controlling terminal"},  // /dev/tty
        {{5, 1}, std::nullopt, "the system console"},        // /dev/console
        {{4, 0}, std::nullopt, "a virtual console"},         // /dev/tty0
        {{4, 63}, std::nullopt, "a virtual console"},
        {own_pty, own_pty, "the controlling terminal"},  // /dev/pts/3 seen from its shell
        {{4, 64}, std::nullopt, ""},                     // /dev/ttyS0
        {{5, 2}, std::nullopt, ""},                      // /dev/ptmx
        {{136, 4}, own_pty, ""},                         // another pseudo-terminal
        {{188, 0}, std::nullopt, ""},                    // /dev/ttyUSB0
        {{166, 0}, own_pty, ""},                         // /dev/ttyACM0
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsersOwnTerminal(c.device, c.controlling), c.kind)
            << c.device.major << ":" << c.device.minor;

    // /dev/tty exists for every process, with or without a terminal.
    EXPECT_EQ(NotATerminalDevice("/dev/tty"),
              "/dev/tty is the controlling terminal, not a serial port");
    _thread_com port;
    EXPECT_FALSE(port.open("/dev/tty", 115200));
    EXPECT_EQ(port.last_error().code, SerialErrc::invalid_name);
}

// A port's settings are the tool's only while it is open: closing puts back
// what the terminal had, so a pseudo-terminal left in line mode at 9600 baud
// with echo is found so again.
TEST(TerminalDevice, ClosingAPortRestoresItsSettings) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[PATH_MAX];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST;
    // Hang-up on close stays off for good (it would reset the gimbal).
    before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ASSERT_EQ(cfsetspeed(&before, B9600), 0);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    const auto same = [](const termios& a, const termios& b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
    };
    for (const bool explicit_close : {true, false}) {
        SCOPED_TRACE(explicit_close ? "close" : "the port's end");
        {
            _thread_com port;
            ASSERT_TRUE(port.open(name, 115200)) << port.last_error().os_text;
            termios open{};
            ASSERT_EQ(tcgetattr(slave, &open), 0);
            EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u) << "raw while open";
            EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B115200));
            if (explicit_close) port.close();
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_TRUE(same(after, before));
    }
    // What a signal handler calls while the port is still open.
    _thread_com port;
    ASSERT_TRUE(port.open(name, 115200)) << port.last_error().os_text;
    RestoreOpenPortSettings();
    termios restored{};
    ASSERT_EQ(tcgetattr(slave, &restored), 0);
    EXPECT_TRUE(same(restored, before));
    port.close();
    close(master);
    close(slave);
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
