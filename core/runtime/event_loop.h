#pragma once
// A small single-threaded event loop with window-style timers, for the front
// ends that have no toolkit (gimbalctl, the simulator process, end-to-end
// tests). Other threads hand work to it with Post().
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "core/runtime/timers.h"

namespace gimbal {

class EventLoop : public Timers {
  public:
    using Clock = std::chrono::steady_clock;

    // Called on the loop's thread for every timer tick.
    void SetTimerHandler(std::function<void(int id)> handler) { on_timer_ = std::move(handler); }

    // Due times are rounded up to a multiple of `grid` (0: not rounded), so
    // that timers of many cores on one loop fall due together and share a
    // wake-up. A tick comes at most one grid step late.
    void SetTimerGrid(std::chrono::milliseconds grid) { grid_ = grid; }

    void SetTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;

    // Thread-safe: runs `task` on the loop's thread.
    void Post(std::function<void()> task);

    // Runs timers and posted tasks until `done` returns true (checked after
    // every event) or `timeout` has passed. Returns true if `done` was met.
    bool RunUntil(const std::function<bool()>& done, Clock::duration timeout);
    // Runs for the given time.
    void RunFor(Clock::duration duration) {
        RunUntil([] { return false; }, duration);
    }

  private:
    struct TimerEntry {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    Clock::time_point OnGrid(Clock::time_point due) const;

    std::function<void(int)> on_timer_;
    std::chrono::milliseconds grid_{0};
    std::map<int, TimerEntry> timers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace gimbal
