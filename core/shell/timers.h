#pragma once
// Periodic timers by id, as the window offers them. The owner of the timers
// calls back into the core's OnTimer(id) on the user-interface thread.
#include <chrono>

namespace gimbal {

class Timers {
  public:
    virtual ~Timers() = default;
    // Starts or restarts the periodic timer `id`; its first tick comes one period later.
    virtual void SetTimer(int id, std::chrono::milliseconds period) = 0;
    // Stops timer `id`; a tick already due is not delivered afterwards.
    virtual void KillTimer(int id) = 0;
};

}  // namespace gimbal
