// The serial port classes on real pseudo-terminals: the line settings the
// driver ends up with, read and write at the byte level, the watcher's
// notifications, close and hang-up, exclusive opening and the reasons a
// failed open gives.
#include "core/serial/com_class.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/recording_notify.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::kHung;
using testing::RecordingNotify;

// A pseudo-terminal whose slave side the port under test opens by path; the
// test plays the far end on the master side.
class Pty {
  public:
    Pty() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        char name[PATH_MAX];
        if (ttyname_r(slave_, name, sizeof name) == 0) path_ = name;
    }
    ~Pty() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    int slave() const { return slave_; }
    int master() const { return master_; }

    void Send(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Bytes queued for the port's reader, as the driver counts them.
    int Queued() const {
        int n = 0;
        ioctl(slave_, TIOCINQ, &n);
        return n;
    }
    // Waits (bounded) until the driver has `n` bytes queued for the port.
    bool WaitQueued(int n) const {
        const auto end = Clock::now() + kHung;
        while (Queued() < n) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Reads what the port wrote until `n` bytes have come or `limit` has passed.
    std::vector<std::uint8_t> Receive(std::size_t n, std::chrono::milliseconds limit = kHung) {
        std::vector<std::uint8_t> got;
        const auto end = Clock::now() + limit;
        std::uint8_t buf[4096];
        while (got.size() < n && Clock::now() < end) {
            pollfd in{master_, POLLIN, 0};
            if (::poll(&in, 1, 50) <= 0) continue;
            const ssize_t r = ::read(master_, buf, sizeof buf);
            if (r > 0) got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
    // The far end goes away, as when the cable is pulled.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

std::chrono::microseconds ProcessCpuTime() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

// CPU time the whole process burns while the test thread sleeps `wall`. A
// watcher that spins burns about `wall` itself.
std::chrono::microseconds CpuOver(std::chrono::milliseconds wall) {
    const auto before = ProcessCpuTime();
    std::this_thread::sleep_for(wall);
    return ProcessCpuTime() - before;
}

constexpr std::chrono::milliseconds kIdleWindow{300};
// A write time-out no test reaches: a port that missed a wake-up would hang.
constexpr std::chrono::milliseconds kNever = 1h;
// Far below kIdleWindow; a spinning thread would use nearly all of it.
constexpr std::chrono::microseconds kIdleCpuLimit{60'000};

class ComClassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
    }
    void Open() {
        ASSERT_TRUE(com.open(pty.path(), 115200)) << com.last_error().Describe();
        com.set_notify_window(&notify);
    }
    Pty pty;
    RecordingNotify notify;
    _thread_com com;
};

TEST_F(ComClassTest, LineSettingsAreRaw115200EightNoneOneWithoutFlowControl) {
    // Leave the terminal the way a previous program might have: cooked, echo,
    // 9600 baud, 7E2, hardware and software flow control, hang-up on close.
    termios dirty{};
    ASSERT_EQ(tcgetattr(pty.slave(), &dirty), 0);
    dirty.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    dirty.c_iflag |= ICRNL | IXON | IXOFF | IXANY | ISTRIP | INPCK | PARMRK;
    dirty.c_oflag |= OPOST | ONLCR;
    dirty.c_cflag =
        (dirty.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    dirty.c_cc[VMIN] = 1;
    cfsetispeed(&dirty, B9600);
    cfsetospeed(&dirty, B9600);
    ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &dirty), 0);

    Open();
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.slave(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(
        tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(ComClassTest, BytesPassUnchangedBothWays) {
    Open();
    // Line ends, the interrupt and flow-control characters, NUL and 0xFF.
    const std::vector<std::uint8_t> bytes{0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F,
                                          0x00, 0xFF, 0x1A, 0x04, 0xAA, 0x55};
    pty.Send(bytes);
    ASSERT_TRUE(pty.WaitQueued(static_cast<int>(bytes.size())));
    std::uint8_t buf[64];
    ASSERT_EQ(com.read(buf, sizeof buf), static_cast<int>(bytes.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + bytes.size()), bytes);

    ASSERT_EQ(com.write(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.Receive(bytes.size()), bytes);
}

TEST_F(ComClassTest, ReadReturnsAtOnceWithAtMostCapacityLessOneTerminated) {
    Open();
    std::uint8_t buf[256];
    std::memset(buf, 0x5A, sizeof buf);
    // An empty queue does not wait: the raw settings (VMIN and VTIME 0,
    // checked above) return at once, where a waiting read would never return.
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0);

    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    pty.Send(bytes);
    ASSERT_TRUE(pty.WaitQueued(1000));
    std::uint8_t big[257];
    std::memset(big, 0x5A, sizeof big);
    ASSERT_EQ(com.read(big, 256), 255);
    EXPECT_EQ(big[255], 0);
    EXPECT_EQ(big[256], 0x5A);  // nothing past the capacity
    EXPECT_EQ(std::vector<std::uint8_t>(big, big + 255),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 255));
    EXPECT_EQ(pty.Queued(), 1000 - 255);
}

TEST_F(ComClassTest, WriteHandsOverEveryByteEvenWhenTheDriverQueueFills) {
    Open();
    // Far more than a pseudo-terminal buffers: the rest has to wait for the
    // far end to take bytes, in the port's queue rather than in the caller.
    std::vector<std::uint8_t> bytes(200'000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    com.set_write_timeout(kNever);
    const int written = com.write(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(written, static_cast<int>(bytes.size()));
    // Still pending, with the far end not reading yet: the write did not
    // wait for it (a write that did would never have returned).
    EXPECT_EQ(com.write_status(), WriteStatus::pending);
    EXPECT_EQ(notify.written(), 0);
    const std::vector<std::uint8_t> got = pty.Receive(bytes.size());
    EXPECT_TRUE(got == bytes) << "received " << got.size() << " of " << bytes.size();
    ASSERT_TRUE(notify.WaitWritten(1));
    EXPECT_EQ(com.write_status(), WriteStatus::idle);

    // A write the driver takes at once is done when it returns: no notice.
    EXPECT_EQ(com.write(bytes.data(), 16), 16);
    EXPECT_EQ(com.write_status(), WriteStatus::idle);
    EXPECT_EQ(pty.Receive(16).size(), 16u);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(notify.written(), 1);
}

TEST_F(ComClassTest, AWriteDoesNotStartWhileAnotherIsUnfinished) {
    Open();
    // Each far larger than the driver's queue, so both have to wait.
    const std::vector<std::uint8_t> a(100'000, 'a');
    const std::vector<std::uint8_t> b(100'000, 'b');
    std::vector<std::uint8_t> got;
    std::thread far_end([&] { got = pty.Receive(a.size() + b.size()); });
    std::thread other([&] { EXPECT_EQ(com.write(b.data(), static_cast<int>(b.size())), 100'000); });
    EXPECT_EQ(com.write(a.data(), static_cast<int>(a.size())), 100'000);
    other.join();
    far_end.join();
    ASSERT_EQ(got.size(), a.size() + b.size());
    // One write's bytes, then the other's: never interleaved.
    const auto first_change =
        std::adjacent_find(got.begin(), got.end(), std::not_equal_to<std::uint8_t>());
    ASSERT_NE(first_change, got.end());
    EXPECT_EQ(std::adjacent_find(first_change + 1, got.end(), std::not_equal_to<std::uint8_t>()),
              got.end());
    EXPECT_EQ(first_change - got.begin() + 1, 100'000);
}

TEST_F(ComClassTest, WatcherNotifiesOnceAndWaitsWhileBytesStayUnread) {
    Open();
    pty.Send({1, 2, 3});
    ASSERT_TRUE(notify.WaitReceived(1));
    EXPECT_EQ(notify.last_port(), 0);  // a port opened by path has no COM number

    // Level-triggered readiness would fire again and again; the watcher must
    // wait for the user-interface thread instead.
    EXPECT_LT(CpuOver(kIdleWindow), kIdleCpuLimit);
    EXPECT_EQ(notify.received(), 1);

    std::uint8_t buf[16];
    EXPECT_EQ(com.read(buf, sizeof buf), 3);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(notify.received(), 1);  // nothing new, nothing reported

    pty.Send({4});
    ASSERT_TRUE(notify.WaitReceived(2));
    EXPECT_EQ(com.read(buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 4);
}

TEST_F(ComClassTest, BytesBeforeTheNotifyWindowIsSetAreReportedOnceItIs) {
    ASSERT_TRUE(com.open(pty.path(), 115200));
    pty.Send({9, 9});
    ASSERT_TRUE(pty.WaitQueued(2));
    std::this_thread::sleep_for(20ms);
    com.set_notify_window(&notify);
    EXPECT_TRUE(notify.WaitReceived(1));
}

// Close wakes both threads rather than waiting for them to notice: with no
// time-out within an hour, one it failed to wake would hold the close.
TEST_F(ComClassTest, CloseWakesTheWatcherAndTheWriter) {
    struct Case {
        const char* what;
        bool bytes_unread;   // the watcher waits for a read rather than in poll
        bool write_waiting;  // the writer waits for a far end that reads nothing
    };
    for (const Case& c : {Case{"idle", false, false}, Case{"notified, unread", true, false},
                          Case{"write waiting", false, true}}) {
        SCOPED_TRACE(c.what);
        RecordingNotify local;
        com.set_write_timeout(kNever);
        ASSERT_TRUE(com.open(pty.path(), 115200));
        com.set_notify_window(&local);
        if (c.bytes_unread) {
            pty.Send({1});
            ASSERT_TRUE(local.WaitReceived(1));
        }
        if (c.write_waiting) {
            const std::vector<std::uint8_t> bytes(200'000, 0x33);
            ASSERT_EQ(com.write(bytes.data(), static_cast<int>(bytes.size())),
                      static_cast<int>(bytes.size()));
            ASSERT_EQ(com.write_status(), WriteStatus::pending);
        }
        const auto start = Clock::now();
        com.close();
        EXPECT_LT(Clock::now() - start, kHung);
        EXPECT_FALSE(com.is_open());
        tcflush(pty.slave(), TCIOFLUSH);
    }
    com.close();  // closing a closed port does nothing
    EXPECT_FALSE(com.is_open());
}

TEST_F(ComClassTest, HangUpIsReportedOnceWhoeverMeetsItFirst) {
    // The watcher's poll, a read and a write all see the far end go; only
    // one notification may come of it, and nothing may spin afterwards.
    enum class First { watcher, read, write };
    struct Case {
        const char* what;
        First first;
    };
    for (const Case& c : {Case{"watcher", First::watcher}, Case{"read", First::read},
                          Case{"write", First::write}}) {
        SCOPED_TRACE(c.what);
        Pty local_pty;
        ASSERT_TRUE(local_pty.ok());
        RecordingNotify local;
        _thread_com port;
        port.set_write_timeout(kNever);
        ASSERT_TRUE(port.open(local_pty.path(), 115200)) << port.last_error().Describe();
        port.set_notify_window(&local);
        local_pty.CloseMaster();
        std::uint8_t buf[8] = {1, 2, 3};
        if (c.first == First::read) {
            EXPECT_EQ(port.read(buf, sizeof buf), 0);
        } else if (c.first == First::write) {
            EXPECT_EQ(port.write(buf, 3), 0);
        }
        ASSERT_TRUE(local.WaitHangup());
        EXPECT_LT(CpuOver(kIdleWindow), kIdleCpuLimit);

        EXPECT_EQ(port.last_error().code, SerialErrc::device_lost);
        EXPECT_NE(port.last_error().Describe().find(local_pty.path()), std::string::npos);
        EXPECT_NE(port.last_error().os_text.find(
                      std::generic_category().message(port.last_error().os_errno)),
                  std::string::npos)
            << "the system's own words: " << port.last_error().os_text;
        EXPECT_EQ(port.read(buf, sizeof buf), 0);
        EXPECT_EQ(port.write(buf, 3), 0);
        EXPECT_EQ(local.hangups(), 1);
        EXPECT_EQ(local.received(), 0);
        EXPECT_TRUE(port.is_open());  // until the owner closes it

        const auto start = Clock::now();
        port.close();
        EXPECT_LT(Clock::now() - start, kHung);
    }
}

TEST_F(ComClassTest, AReopenedPortReportsTheNextHangUpAgain) {
    Open();
    Pty other;
    ASSERT_TRUE(other.ok());
    pty.CloseMaster();
    ASSERT_TRUE(notify.WaitHangup());
    ASSERT_TRUE(com.open(other.path(), 115200)) << com.last_error().Describe();
    const std::vector<std::uint8_t> bytes{1, 2};
    EXPECT_EQ(com.write(bytes.data(), 2), 2);  // the new device is not taken for lost
    EXPECT_EQ(other.Receive(2), bytes);
    other.CloseMaster();
    ASSERT_TRUE(notify.WaitHangup(2));
}

TEST(ComClassHangUp, APortWithoutWatcherSaysTheDeviceIsLost) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
    _asyn_com com;
    ASSERT_TRUE(com.open(pty.path(), 115200)) << com.last_error().Describe();
    pty.CloseMaster();
    const std::vector<std::uint8_t> bytes(64, 0x55);
    EXPECT_EQ(com.write(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(com.last_error().code, SerialErrc::device_lost);
    std::uint8_t buf[8];
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
}

TEST_F(ComClassTest, BytesTheDeviceDoesNotTakeWithinTheWriteTimeOutAreGivenUp) {
    com.set_write_timeout(200ms);
    Open();
    // The far end reads nothing: the driver's queue fills and stays full.
    const std::vector<std::uint8_t> bytes(200'000, 0x42);
    const auto start = Clock::now();
    EXPECT_EQ(com.write(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    ASSERT_TRUE(notify.WaitWritten(1, kHung));
    // Not before the time-out: measured from before the write, so a slow
    // machine can only make this longer.
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_EQ(com.write_status(), WriteStatus::failed);
    EXPECT_EQ(com.last_error().code, SerialErrc::timed_out);
    // The far end gets what the driver took, and nothing of what was given up.
    const std::size_t taken = pty.Receive(bytes.size(), 500ms).size();
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, bytes.size());
    // Not a hang-up: the port goes on working, and a new write starts afresh.
    EXPECT_EQ(notify.hangups(), 0);
    EXPECT_EQ(com.write(bytes.data(), 10), 10);
    EXPECT_EQ(com.write_status(), WriteStatus::idle);
    EXPECT_EQ(pty.Receive(10).size(), 10u);
}

TEST_F(ComClassTest, OpenOnAnOpenPortClosesAndReopens) {
    Pty other;
    ASSERT_TRUE(other.ok());
    Open();
    ASSERT_TRUE(com.open(other.path(), 115200)) << com.last_error().Describe();
    // The first device is free again and the watcher follows the new one.
    _thread_com second;
    EXPECT_TRUE(second.open(pty.path(), 115200)) << second.last_error().Describe();
    other.Send({7});
    EXPECT_TRUE(notify.WaitReceived(1));
    std::uint8_t buf[8];
    EXPECT_EQ(com.read(buf, sizeof buf), 1);

    // Reopening the very same device works too.
    second.close();
    ASSERT_TRUE(com.open(pty.path(), 115200));
    ASSERT_TRUE(com.open(pty.path(), 115200));
    pty.Send({8});
    EXPECT_TRUE(notify.WaitReceived(2));
}

TEST_F(ComClassTest, ReadAndWriteOnAClosedPortReturnZero) {
    std::uint8_t buf[8] = {1, 1, 1};
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
    EXPECT_EQ(com.write(buf, 3), 0);
    Open();
    com.close();
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
    EXPECT_EQ(com.write(buf, 3), 0);
    EXPECT_EQ(pty.Queued(), 0);
}

TEST_F(ComClassTest, ASecondOpenOfTheSamePortFailsAsBusy) {
    Open();
    _thread_com second;
    EXPECT_FALSE(second.open(pty.path(), 115200));
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(second.last_error().code, SerialErrc::busy);
    EXPECT_NE(second.last_error().hint.find("another program holds the port"), std::string::npos);
    // The lock goes with the port.
    com.close();
    EXPECT_TRUE(second.open(pty.path(), 115200)) << second.last_error().Describe();
}

TEST(ComClassErrors, FailedOpensSayWhy) {
    _thread_com com;
    EXPECT_FALSE(com.open("/dev/no-such-gimbal-port", 115200));
    EXPECT_EQ(com.last_error().code, SerialErrc::no_such_device);
    EXPECT_NE(com.last_error().Describe().find("/dev/no-such-gimbal-port"), std::string::npos);

    EXPECT_FALSE(com.open("", 115200));
    EXPECT_EQ(com.last_error().code, SerialErrc::invalid_name);
    EXPECT_FALSE(com.is_open());
}

TEST(ComClassErrors, PermissionDeniedNamesTheDialoutGroup) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
    // Root may open anything: try as an unprivileged user in a child process.
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(pty.path().c_str(), root ? 0600 : 0), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        _thread_com com;
        if (com.open(pty.path(), 115200)) _exit(11);
        if (com.last_error().code != SerialErrc::permission_denied) _exit(12);
        if (com.last_error().Describe().find("dialout") == std::string::npos) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not drop rights, 11: opened, 12: another reason, 13: no dialout hint";
}

}  // namespace
}  // namespace gimbal
