#pragma once
// One port's device session on a fleet's loop, started as every gimbalctl
// command that talks to a gimbal starts it: the in-process gimbal for
// `--port sim`, the system's serial port (dumped for --trace), the session's
// timers in its slot's range and its watcher's notifications by slot.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "apps/gimbalctl/port_fleet.h"
#include "core/device/device_session.h"
#include "core/runtime/timing.h"

namespace gimbal::sim {
class SimulatedGimbal;
}  // namespace gimbal::sim

namespace gimbalctl {

inline constexpr std::string_view kSimulatedPort = "sim";

struct PortSettings {
    std::chrono::milliseconds pace = gimbal::timing::kServedPacketPause;
    bool trace = false;  // hex dump on the trace stream
};

class PortDevice : public FleetMember {
  public:
    // The one timer id above the core's, for the owner (SetOwnTimer).
    static constexpr int kOwnTimer = PortFleet::kSlotSpan - 1;

    PortDevice(PortFleet& fleet, std::ostream& trace);
    ~PortDevice() override;
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

    // Builds the session for `port`, to open `device` in its place when
    // given. True, or false with why the simulated gimbal did not start.
    bool Start(const std::string& port, const std::string& device, const PortSettings& settings,
               std::string* reason);
    // Null before Start and after Release.
    gimbal::DeviceSession* session() { return session_.get(); }
    const gimbal::DeviceSession* session() const { return session_.get(); }
    // Hears the session until Release.
    void AddListener(gimbal::DeviceListener* listener);

    void OnOwnTimer(std::function<void()> handler) { own_timer_ = std::move(handler); }
    void SetOwnTimer(std::chrono::milliseconds period);
    void KillOwnTimer();

    // Closes the port, stops its watcher and leaves the fleet; nothing of
    // this port is delivered after it.
    void Release();

    // ---- FleetMember
    void OnFleetTimer(int id) override;
    void OnFleetSerialData() override;
    void OnFleetSerialHangUp() override;
    void OnFleetSerialWritten() override;

  private:
    PortFleet& fleet_;
    std::ostream& trace_;
    int slot_ = 0;
    std::function<void()> own_timer_;
    std::vector<gimbal::DeviceListener*> listeners_;
    // Declared first so it outlives the session's port.
    std::unique_ptr<gimbal::sim::SimulatedGimbal> simulated_;
    std::unique_ptr<SlotTimers> timers_;
    std::unique_ptr<SlotNotify> notify_;
    // Last: destroyed first, which closes the port and stops its watcher.
    std::unique_ptr<gimbal::DeviceSession> session_;
};

}  // namespace gimbalctl
