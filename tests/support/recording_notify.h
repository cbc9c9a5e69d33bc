#pragma once
// What a serial port reports to its owner, counted, for the tests of the
// port classes on both systems. Each wait is for the event, with a ceiling
// that only ends a hung test.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/serial/serial_port.h"

namespace gimbal::testing {

inline constexpr std::chrono::milliseconds kHung{30'000};

class RecordingNotify : public SerialNotify {
  public:
    void notify_received(int port) override {
        std::lock_guard lock(mutex_);
        ++received_;
        last_port_ = port;
        changed_.notify_all();
    }
    void notify_hangup(int) override {
        std::lock_guard lock(mutex_);
        ++hangups_;
        changed_.notify_all();
    }
    void notify_written(int) override {
        std::lock_guard lock(mutex_);
        ++written_;
        changed_.notify_all();
    }

    int received() const { return Read(received_); }
    int hangups() const { return Read(hangups_); }
    int written() const { return Read(written_); }
    int last_port() const { return Read(last_port_); }

    bool WaitReceived(int count, std::chrono::milliseconds limit = kHung) {
        return Wait(received_, count, limit);
    }
    bool WaitHangup(int count = 1, std::chrono::milliseconds limit = kHung) {
        return Wait(hangups_, count, limit);
    }
    bool WaitWritten(int count, std::chrono::milliseconds limit = kHung) {
        return Wait(written_, count, limit);
    }

  private:
    int Read(const int& counter) const {
        std::lock_guard lock(mutex_);
        return counter;
    }
    bool Wait(const int& counter, int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return counter >= count; });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int received_ = 0;
    int hangups_ = 0;
    int written_ = 0;
    int last_port_ = -1;
};

}  // namespace gimbal::testing
