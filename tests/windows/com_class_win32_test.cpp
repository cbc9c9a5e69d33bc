// The Win32 serial classes. Without a device: the port number and name
// rules and a closed port. With one (GIMBAL_TEST_COM_PORT names a COM port
// with a simulated gimbal behind it, as scripts/test-windows.sh sets up under
// Wine): a command and its reply through the watcher, and the close. With a
// device that can be unplugged (GIMBAL_TEST_UNPLUG_PORT, and the file whose
// creation asks for the unplug in GIMBAL_TEST_UNPLUG_REQUEST): the hang-up.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/commands.h"
#include "core/link/frame.h"
#include "core/runtime/timing.h"
#include "core/serial/com_class.h"
#include "tests/support/recording_notify.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::kHung;
using testing::RecordingNotify;

TEST(Win32ComClass, OpenKeepsToThePortRules) {
    struct Case {
        const char* name;
        SerialErrc expected;
    } const cases[] = {
        {"COM0", SerialErrc::invalid_name},
        {"COM1025", SerialErrc::invalid_name},
        {"COM-3", SerialErrc::invalid_name},
        {"", SerialErrc::invalid_name},
        {"/dev/ttyUSB0", SerialErrc::invalid_name},
        {"com3", SerialErrc::invalid_name},  // "COM%d" matches the capitals only
        // In range: the device is looked for (and is not there).
        {"COM1024", SerialErrc::no_such_device},
        {"COM999x", SerialErrc::no_such_device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _thread_com com;
        EXPECT_FALSE(com.open(c.name, 115200));
        EXPECT_FALSE(com.is_open());
        EXPECT_EQ(com.last_error().code, c.expected) << com.last_error().Describe();
    }
}

TEST(Win32ComClass, ClosedPortReadsAndWritesNothing) {
    _thread_com com;
    std::uint8_t buf[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
    EXPECT_EQ(com.write(buf, sizeof buf), 0);
    com.close();  // nothing to do, twice
    com.close();
    EXPECT_FALSE(com.is_open());
}

// Wine's ntdll exports its version; Windows' does not.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32ComClassOnDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* port = std::getenv("GIMBAL_TEST_COM_PORT");
        if (port == nullptr || *port == '\0')
            GTEST_SKIP() << "GIMBAL_TEST_COM_PORT names no port with a simulated gimbal";
        port_ = port;
    }

    // Sends Read Version to ID3 and collects the bytes of its reply.
    std::vector<std::uint8_t> AskVersion(_thread_com& com, RecordingNotify& notify) {
        std::uint8_t frame[frame::kOverhead + 2] = {};
        frame[frame::kPayloadOffset] = kBoardId3;
        frame[frame::kPayloadOffset + 1] = CMD_READ_VERSION;
        const int length = frame::EncodeInPlace(frame, 2);
        // Taken over whole, at once; the writer says when the driver has it.
        const int notices = notify.written();
        EXPECT_EQ(com.write(frame, length), length);
        if (com.write_status() == WriteStatus::pending) {
            EXPECT_TRUE(notify.WaitWritten(notices + 1, kHung));
        }
        EXPECT_EQ(com.write_status(), WriteStatus::idle);

        std::vector<std::uint8_t> reply;
        for (int seen = notify.received(); reply.size() < 4 || !Complete(reply);) {
            if (!notify.WaitReceived(seen + 1, kHung)) break;
            seen = notify.received();
            std::uint8_t buf[256];
            const int got = com.read(buf, sizeof buf);
            EXPECT_EQ(buf[got], 0);
            reply.insert(reply.end(), buf, buf + got);
        }
        return reply;
    }
    static bool Complete(const std::vector<std::uint8_t>& bytes) {
        return bytes.size() >= 4 &&
               bytes.size() >= static_cast<std::size_t>(frame::DeclaredLength(bytes.data()) + 2);
    }

    std::string port_;
};

TEST_F(Win32ComClassOnDevice, ReplyArrivesThroughTheWatcherAndCloseStopsIt) {
    _thread_com com;
    RecordingNotify notify;
    ASSERT_TRUE(com.open(port_, 115200)) << com.last_error().Describe();
    com.set_notify_window(&notify);

    const std::vector<std::uint8_t> reply = AskVersion(com, notify);
    ASSERT_TRUE(Complete(reply)) << reply.size() << " bytes";
    EXPECT_EQ(reply[0], frame::kHeader1);
    EXPECT_EQ(reply[1], frame::kHeader2);
    EXPECT_TRUE(frame::VerifyFrameChecksum(reply.data()));
    EXPECT_EQ(reply[static_cast<std::size_t>(frame::DeclaredLength(reply.data()) + 1)],
              frame::kTrailer);
    EXPECT_EQ(notify.last_port(), std::stoi(port_.substr(3)));

    // The watcher is waiting for the next event now; close wakes it (one
    // that had to notice by itself would hold the close: the ceiling ends that).
    const auto start = std::chrono::steady_clock::now();
    com.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHung);
    EXPECT_FALSE(com.is_open());
    EXPECT_EQ(notify.hangups(), 0);

    // Open again on the same object: the device is free again and answers.
    ASSERT_TRUE(com.open(port_, 115200)) << com.last_error().Describe();
    com.set_notify_window(&notify);
    EXPECT_TRUE(Complete(AskVersion(com, notify)));
}

TEST_F(Win32ComClassOnDevice, SecondOpenOfAHeldPortFails) {
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine does not hold a COM port exclusively (share mode 0 is not enforced)";
    _thread_com first;
    ASSERT_TRUE(first.open(port_, 115200)) << first.last_error().Describe();
    _thread_com second;
    EXPECT_FALSE(second.open(port_, 115200));
    EXPECT_EQ(second.last_error().code, SerialErrc::busy) << second.last_error().Describe();
}

TEST(Win32ComClassUnplug, AGoneDeviceIsReportedOnceAndReadsAndWritesStop) {
    const char* port = std::getenv("GIMBAL_TEST_UNPLUG_PORT");
    const char* request = std::getenv("GIMBAL_TEST_UNPLUG_REQUEST");
    if (port == nullptr || request == nullptr || *port == '\0' || *request == '\0')
        GTEST_SKIP() << "GIMBAL_TEST_UNPLUG_PORT names no device that can be unplugged";
    _thread_com com;
    RecordingNotify notify;
    ASSERT_TRUE(com.open(port, 115200)) << com.last_error().Describe();
    com.set_notify_window(&notify);
    { std::ofstream(request) << "unplug\n"; }

    // The watcher may see the device go, or the next read may: the core
    // reads on its receive timer whether or not the watcher reported bytes.
    std::uint8_t buf[64];
    const auto end = std::chrono::steady_clock::now() + kHung;
    while (!notify.WaitHangup(1, timing::kReceivePoll * 10) &&
           std::chrono::steady_clock::now() < end)
        com.read(buf, sizeof buf);
    ASSERT_EQ(notify.hangups(), 1) << "no hang-up after the unplug";
    EXPECT_EQ(com.last_error().code, SerialErrc::device_lost) << com.last_error().Describe();
    EXPECT_EQ(com.read(buf, sizeof buf), 0);
    EXPECT_EQ(com.write(buf, 4), 0);
    EXPECT_EQ(notify.hangups(), 1);

    const auto start = std::chrono::steady_clock::now();
    com.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHung);
}

}  // namespace
}  // namespace gimbal
