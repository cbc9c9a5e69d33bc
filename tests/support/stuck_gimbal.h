#pragma once
// A gimbal that stops reading: on a pseudo-terminal held by the test, it
// reads the first start command, answers it with an acceptance and then asks
// for packet after packet without reading anything again, so the host's
// packets fill the driver's queue and stay there: a write to it never ends.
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
    // Requests for packet 0 of ID3, each answered with a whole packet: far
    // more bytes than a pseudo-terminal buffers.
    static constexpr int kRequests = 300;
    static constexpr std::chrono::milliseconds kRequestGap{3};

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
    bool stuck() const { return stuck_; }

  private:
    void Run() {
        // The first byte from the host is its start command, sent after the
        // upgrade's reopen has flushed the line: what follows stays.
        while (!stop_) {
            pollfd in{master_, POLLIN, 0};
            if (::poll(&in, 1, 20) <= 0) continue;
            std::uint8_t buf[256];
            if (::read(master_, buf, sizeof buf) > 0) break;
        }
        if (stop_) return;
        // One request at a time, as the host empties its receive ring after
        // each packet it serves: requests read together would be dropped.
        Send(frame::Encode({0, 0xE0, 0xFF}));
        const std::vector<std::uint8_t> request = frame::Encode({3, 0xE3, 0});
        for (int i = 0; i < kRequests && !stop_; ++i) {
            Send(request);
            std::this_thread::sleep_for(kRequestGap);
        }
        stuck_ = true;
    }
    void Send(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        while (!stop_ && sent < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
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
