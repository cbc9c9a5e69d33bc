#pragma once
// Periodic timers by id, as the window offers them. The owner of the timers
// calls back into the core's OnTimer(id) on the user-interface thread.
#include <chrono>

namespace gimbal {

// The numbers are the tool's own; traces and tests name them.
enum TimerId : int {
    TIMER_UPGRADE = 1,
    TIMER_RECEIVE = 2,
    TIMER_CALIBRATION = 3,
    TIMER_CONNECT = 5,
    // Ours: ends the receive pause after a served packet without blocking the thread.
    TIMER_PACKET_PAUSE = 6,
    // Ours: the overall limit of an upgrade that goes on without progress.
    TIMER_NO_PROGRESS = 7,
    // Ours: the window's release catalogue takes its next step (a question
    // to the gimbal, a choice) after the event that called for it.
    TIMER_CATALOGUE = 8,
};

class Timers {
  public:
    virtual ~Timers() = default;
    // Starts or restarts the periodic timer `id`; its first tick comes one period later.
    virtual void SetTimer(int id, std::chrono::milliseconds period) = 0;
    // Stops timer `id`; a tick already due is not delivered afterwards.
    virtual void KillTimer(int id) = 0;
};

}  // namespace gimbal
