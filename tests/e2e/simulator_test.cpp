// The simulated gimbal on a real pseudo-terminal: an upgrade through the
// serial code against it (clean and with damaged frames it must recover
// from), and `gimbalctl simulate` as its own process.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "apps/gimbalctl/session.h"
#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Writes the sample for this kind into the test directory and returns its path. The same stem and
// kind give the same path, so a second call overwrites the first file.
std::string WriteSample(int kind, const std::string& stem) {
    const Bytes file = gimbal::sim::MakeSampleFirmware(kind);
    const fs::path path = fs::path(::testing::TempDir()) /
                          (stem + std::string(gimbal::sim::SampleFirmwareSuffix(kind)));
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is handed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path.string();
}

TEST(SimulatedGimbalOnPty, UpgradeThroughTheSerialCodeStoresTheFile) {
    struct Case {
        const char* what;
        int kind;
        double corrupt_frames;
    };
    const Case kCases[] = {
        {"clean line", 3, 0.0},
        // A fifth of the frames each way arrive with one damaged byte; the
        // device asks again for every packet that did not come whole.
        {"damaged frames", 0x13, 0.2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        gimbal::sim::SimulationOptions options;
        options.corrupt_frame_rate = c.corrupt_frames;
        options.seed = 3;
        std::string reason;
        // Each case gets its own gimbal, so stored images and the count of repeated requests start
        // afresh.
        auto gimbal = gimbal::sim::SimulatedGimbal::Start(options, &reason);
        ASSERT_TRUE(gimbal) << reason;

        std::ostringstream out, err;
        std::istringstream in;
        gimbalctl::Io io{out, err, in};
        gimbalctl::CommonOptions common;
        common.port = gimbal->path();
        gimbalctl::Session session(io, common);
        ASSERT_EQ(session.Start(), gimbalctl::kExitOk);
        const std::string path = WriteSample(c.kind, "pty_upgrade");
        session.device().Download(path);
        // Download only sets the upgrade going; RunUntil drives the session until it stops.
        // Stopping may also mean failure, so the state is checked next.
        ASSERT_TRUE(session.RunUntil([&] { return !session.device().upgrade().running(); }, 60s));
        EXPECT_EQ(static_cast<int>(session.device().upgrade().state()), 10) << out.str();

        // The expected images are worked out from a newly made sample, not from anything the
        // upgrade touched.
        const Bytes file = gimbal::sim::MakeSampleFirmware(c.kind);
        for (int board = 1; board <= 3; ++board)
            EXPECT_EQ(gimbal->StoredImage(board),
                      gimbal::sim::ExpectedBoardImage(file, c.kind, board))
                << "board " << board;
        int rerequests = 0;
        gimbal->WithDevice([&](gimbal::sim::GimbalDevice& d) { rerequests = d.rerequests(); });
        // Without a single repeated request the damaged case would have passed without testing any
        // recovery.
        if (c.corrupt_frames > 0) {
            EXPECT_GT(rerequests, 0);
        }
        EXPECT_FALSE(session.device().link().is_open());  // closed again, as before Download
    }
}

// A plain handle that cleans up nothing: the caller closes out and calls Wait, or a descriptor and
// a zombie process remain.
struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output

    // Reads a line from its standard output (up to 10 s).
    std::string ReadLine() {
        std::string line;
        char c;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out, POLLIN, 0};
            // Polling in steps of 100 ms lets the deadline be checked while the child is silent.
            if (poll(&p, 1, 100) <= 0) continue;
            // One byte at a time, so nothing after the newline is taken and ReadRest still gets
            // it. At end of file or the deadline, the part read so far is returned.
            if (read(out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    // Blocks until the last write end of the pipe is closed, normally when the child exits, so
    // whatever makes the child stop must come first.
    std::string ReadRest() {
        std::string text;
        char buf[512];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        return text;
    }
    // Its exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        // Death by a signal gives -1, so a result of 0 after SIGINT or SIGTERM means that the
        // child handled the signal and left by itself.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

// Starts gimbalctl with its standard output on a pipe. If the pipe or the fork fails, the returned
// pid is -1, which callers must check.
Child Spawn(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    std::vector<std::string> text{GIMBALCTL_PATH};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of text, so text must not grow or change from here until
    // execv.
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(pipe_fds[0]);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and buffered output copied from the test process, which
        // exit would run or print a second time.
        _exit(127);
    }
    // The parent must give up its copy of the write end, or ReadRest would never see the end of
    // the output.
    close(pipe_fds[1]);
    return {pid, pipe_fds[0]};
}

TEST(GimbalctlSimulate, ServesOnItsLinkUntilInterrupted) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const fs::path link = fs::path(::testing::TempDir()) / "simulated-gimbal";
        fs::remove(link);
        Child child = Spawn({"simulate", "--link", link.string(), "--seed", "9"});
        ASSERT_GT(child.pid, 0);
        // The first line is the path of the pseudo-terminal. Waiting for it also holds the test
        // back until the simulator is up, before the link is read.
        const std::string device = child.ReadLine();
        ASSERT_FALSE(device.empty());
        EXPECT_EQ(fs::read_symlink(link).string(), device);

        // It answers through the link: Read Ver. gives the default versions.
        const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        tcgetattr(fd, &t);
        // Raw mode keeps the terminal from echoing, translating or holding back bytes until a
        // newline, any of which would spoil a binary frame.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        const std::uint8_t read_version[] = {0xAA, 0x55, 0x06, 0x00, 0x03, 0x34, 0x3D, 0xFF};
        ASSERT_EQ(write(fd, read_version, sizeof read_version), 8);
        Bytes reply;
        // The reply may come in pieces, so they are gathered until 12 bytes are in. After 5 s of
        // silence the loop gives up and the comparison below shows what is missing.
        while (reply.size() < 12) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            std::uint8_t buf[64];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            reply.insert(reply.end(), buf, buf + n);
        }
        close(fd);
        EXPECT_EQ(reply,
                  (Bytes{0xAA, 0x55, 0x0A, 0x00, 0x03, 0x34, 0x05, 0x01, 0x14, 0x02, 0x5D, 0xFF}));

        kill(child.pid, sig);
        // The order matters: the signal makes the child finish, reading to the end collects its
        // summary, and only then is its status fetched.
        const std::string summary = child.ReadRest();
        EXPECT_EQ(child.Wait(), 0);
        close(child.out);
        // The 8 and 12 are the lengths of the request and the reply above, so nothing else may
        // have crossed the line.
        EXPECT_NE(summary.find("wire: 8 bytes from the host, 12 to it"), std::string::npos)
            << summary;
        // symlink_status looks at the link itself. A plain exists would follow it to the vanished
        // terminal and report it gone even if the link were left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    }
}

TEST(GimbalctlSimulate, RejectsBadOptions) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"simulate", "--erase-fail", "4"},
          std::vector<std::string>{"simulate", "--refuse", "0"},
          std::vector<std::string>{"simulate", "--corrupt", "2"},
          std::vector<std::string>{"simulate", "extra"}}) {
        Child child = Spawn(args);
        ASSERT_GT(child.pid, 0);
        // A refused command exits at once and ends this read; simulate with good options would go
        // on serving until a signal.
        child.ReadRest();
        EXPECT_EQ(child.Wait(), 2) << args[1];
        close(child.out);
    }
}

}  // namespace
