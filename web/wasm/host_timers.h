#pragma once
// The core's timers on the host's clock: the browser's setInterval on the
// page, a virtual clock in the Node tests.
#include "core/runtime/timers.h"
#include "web/wasm/host.h"

namespace gimbal::web {

class HostTimers : public Timers {
  public:
    void SetTimer(int id, std::chrono::milliseconds period) override {
        gimbal_host_set_timer(id, static_cast<int>(period.count()));
    }
    void KillTimer(int id) override { gimbal_host_kill_timer(id); }
};

}  // namespace gimbal::web
