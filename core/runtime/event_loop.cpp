/*
 * Runs timers and posted tasks on the thread that calls RunUntil. Each turn handles one posted
 * task or one due timer, tasks first, and an empty queue lets the thread sleep until the earliest
 * due time. The mutex guards only the posted queue, so timers are to be set and killed on the
 * loop's thread.
 */
#include "core/runtime/event_loop.h"

namespace gimbal {

EventLoop::Clock::time_point EventLoop::OnGrid(Clock::time_point due) const {
    if (grid_.count() <= 0) return due;
    const Clock::duration grid = grid_;
    const Clock::duration since = due.time_since_epoch();
    const Clock::duration over = since % grid;
    // On a 10 ms grid, 23 ms has a remainder of 3 and moves up to 30, while 30 stays.
    return over == Clock::duration::zero() ? due : due + (grid - over);
}

void EventLoop::SetTimer(int id, std::chrono::milliseconds period) {
    timers_[id] = {period, OnGrid(Clock::now() + period)};
}

void EventLoop::KillTimer(int id) {
    timers_.erase(id);
}

void EventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool EventLoop::RunUntil(const std::function<bool()>& done, Clock::duration timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!done()) {
        // Posted work first, one task at a time so `done` is seen promptly.
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            if (posted_.empty()) {
                Clock::time_point wake_at = end;
                for (const auto& [id, timer] : timers_)
                    if (timer.due < wake_at) wake_at = timer.due;
                wake_.wait_until(lock, wake_at, [this] { return !posted_.empty(); });
            }
            if (!posted_.empty()) {
                task = std::move(posted_.front());
                posted_.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        const Clock::time_point now = Clock::now();
        // The earliest due timer fires; a handler may set or kill timers.
        int due_id = 0;
        Clock::time_point due_at = Clock::time_point::max();
        for (const auto& [id, timer] : timers_)
            if (timer.due <= now && timer.due < due_at) {
                due_id = id;
                due_at = timer.due;
            }
        if (due_at != Clock::time_point::max()) {
            TimerEntry& timer = timers_[due_id];
            // Like window timers: late ticks are not repeated to catch up.
            timer.due = OnGrid(timer.due + timer.period);
            // Period 50, due at 100, reached at 270: the line above gives 150, already past, so
            // the next tick is at 320.
            if (timer.due <= now) timer.due = OnGrid(now + timer.period);
            // Called after rescheduling, since the handler may kill this timer and so destroy the
            // entry `timer` refers to.
            if (on_timer_) on_timer_(due_id);
            continue;
        }
        if (now >= end) return false;
    }
    return true;
}

}  // namespace gimbal
