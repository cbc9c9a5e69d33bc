#pragma once
// A gimbal that stops reading: on a pseudo-terminal held by the test, it
// reads the host's start command, answers it with an acceptance and a
// request for the first packet, and from then on lets the host write
// nothing at all. The line's output is stopped before the request goes out,
// so the host's answer blocks from its first byte, however busy the machine
// is; the driver's own buffer never takes any of it.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "core/link/frame.h"

namespace gimbal::testing {

class StuckGimbal {
  public:
    StuckGimbal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);  // nothing echoed before the host opens it
        char name[PATH_MAX];
        if (ttyname_r(slave_, name, sizeof name) == 0) path_ = name;
        thread_ = std::thread([this] { Run(); });
    }
    ~StuckGimbal() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    StuckGimbal(const StuckGimbal&) = delete;
    StuckGimbal& operator=(const StuckGimbal&) = delete;

    bool ok() const { return !path_.empty(); }
    // The device path the host opens; the slave side stays open here, so the
    // host may close and reopen it without a hang-up.
    const std::string& path() const { return path_; }
    // The host has read the request it cannot answer: from here on its
    // upgrade on this port waits in a write, until its write time-out.
    bool stuck() const { return stuck_; }

  private:
    void Run() {
        // The first byte from the host is its start command, sent after the
        // upgrade's reopen has flushed the line.
        while (!stop_) {
            pollfd in{master_, POLLIN, 0};
            if (::poll(&in, 1, 20) <= 0) continue;
            std::uint8_t buf[256];
            if (::read(master_, buf, sizeof buf) > 0) break;
        }
        if (stop_) return;
        // The host stays free to read; only its writes stop. A stop made on
        // the line itself outlasts the host's own settings of the line.
        if (tcflow(slave_, TCOOFF) != 0) return;
        // Each frame once the host has read the one before: two frames read
        // together leave the second dropped with the host's receive ring.
        Send(frame::Encode({0, 0xE0, 0xFF}));
        if (!HostHasRead()) return;
        Send(frame::Encode({3, 0xE3, 0}));
        if (!HostHasRead()) return;
        stuck_ = true;
    }
    void Send(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        while (!stop_ && sent < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
    }
    // Polling the slave side hands the driver's pending input to the line
    // first, so "nothing to read" means the host took every byte.
    bool HostHasRead() {
        for (;;) {
            if (stop_) return false;
            pollfd in{slave_, POLLIN, 0};
            if (::poll(&in, 1, 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stuck_{false};
};

}  // namespace gimbal::testing
