// What gimbalctl opens, as a careless user would try it: firmware files far
// larger than any firmware (refused at once, unread, in little memory) and
// the user's own terminal given as a port (refused, the terminal untouched).
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/background_process.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Background;
using gimbal::testing::Bytes;
using gimbal::testing::Gimbalctl;
using gimbal::testing::ProcessRun;
using gimbal::testing::SampleFile;
using gimbal::testing::SingleImageFile;
using gimbal::testing::TempDir;
using gimbal::testing::WaitFor;

constexpr std::uint64_t kTwoGiB = std::uint64_t{2} << 30;
// gimbalctl's own pages, a simulated gimbal's buffers and some slack; a file
// read whole would add its 2 GiB.
constexpr long kMostKiB = 48 * 1024;

// A 2 GiB file of which only the last bytes are written: a hole before them.
std::string HugeFile(const TempDir& dir, const std::string& name, const Bytes& tail) {
    const std::string path = (dir.path() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(kTwoGiB - tail.size()));
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
    return path;
}

TEST(OpenRules, AHugeFirmwareFileIsRefusedUnread) {
    TempDir dir;
    const std::string zeros = HugeFile(dir, "zeros.bin", Bytes(32, 0));
    const Bytes single = SingleImageFile(100);
    const std::string sound = HugeFile(dir, "big.tuvo", Bytes(single.end() - 32, single.end()));
    struct Case {
        std::vector<std::string> args;
        std::string said;  // on standard output or error
    };
    const std::vector<Case> cases = {
        {{"info", zeros}, "Illegal file"},
        {{"info", "--json", sound}, "too large to upgrade"},
        {{"flash", "--port", "sim", zeros}, "Illegal file"},
        {{"flash", "--port", "sim", sound}, "too large to upgrade"},
        {{"flash", "--port", "sim", "--port", "sim", sound}, "too large to upgrade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const ProcessRun run = Gimbalctl(dir, c.args);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
        EXPECT_LT(run.max_rss_kib, kMostKiB);
    }
}

TEST(OpenRules, TheUsersOwnTerminalIsNoPort) {
    TempDir dir;
    const std::string firmware = SampleFile(dir, 0x13);
    struct Case {
        std::string port;
        std::string said;
    };
    const Case cases[] = {
        {"/dev/tty", "/dev/tty is the controlling terminal, not a serial port"},
        {"/dev/console", "/dev/console is the system console, not a serial port"},
        {"/dev/tty1", "/dev/tty1 is a virtual console, not a serial port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        if (!std::filesystem::exists(c.port)) continue;  // containers may lack the consoles
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"flash", "--port", c.port, firmware},
              std::vector<std::string>{"calibrate", "--port", c.port, "read-version"}}) {
            const ProcessRun run = Gimbalctl(dir, args);
            EXPECT_EQ(run.status, 4) << run.err;
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("Start download"), std::string::npos) << "nothing was sent";
        }
    }
}

// A terminal that gimbalctl had made raw is found as it was after a signal
// ended gimbalctl while it waited for a reply, not only after a normal end.
TEST(OpenRules, APortsSettingsComeBackWhenASignalEndsTheProgram) {
    TempDir dir;
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[PATH_MAX];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // stays off for good
    ASSERT_EQ(cfsetspeed(&before, B9600), 0);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    const auto raw = [&] {
        termios now{};
        return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
    };
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        // No gimbal answers: calibrate waits 3 s for its reply.
        Background run(dir, {"calibrate", "--port", name, "read-version"});
        ASSERT_TRUE(WaitFor(raw)) << "the port was opened";
        run.Signal(signo);
        run.Wait(20s);  // killed by the signal, or ended by a catcher of its own
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_NE(after.c_lflag & ICANON, 0u);
        EXPECT_NE(after.c_lflag & ECHO, 0u);
        EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    }
    close(master);
    close(slave);
}

}  // namespace
