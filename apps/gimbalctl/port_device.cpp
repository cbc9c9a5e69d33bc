/*
 * Ties one port's session to a slot of the fleet. The constructor takes the slot, Start builds the
 * session with timers and notifications bound to that slot, and the fleet's callbacks are passed
 * on to the session, except for the owner's timer. Release undoes this in a fixed order and leaves
 * the object inert.
 */
#include "apps/gimbalctl/port_device.h"

#include "apps/gimbalctl/tracing_port.h"
#include "sim/simulated_gimbal.h"

namespace gimbalctl {

// The slot comes first, because the timers and the notifier are both built from its number.
PortDevice::PortDevice(PortFleet& fleet, std::ostream& trace) : fleet_(fleet), trace_(trace) {
    slot_ = fleet_.Register(this);
    timers_ = std::make_unique<SlotTimers>(fleet_.loop(), slot_);
    notify_ = std::make_unique<SlotNotify>(fleet_, slot_);
}

PortDevice::~PortDevice() {
    Release();
}

bool PortDevice::Start(const std::string& port, const std::string& device,
                       const PortSettings& settings, std::string* reason) {
    std::string path = device.empty() ? port : device;
    // The simulated port wins over `device`: the session opens the path the simulation offers.
    if (port == kSimulatedPort) {
        simulated_ = gimbal::sim::SimulatedGimbal::Start(gimbal::sim::SimulationOptions{}, reason);
        if (!simulated_) return false;
        path = simulated_->path();
    }
    // Null: the session opens the system's own port.
    std::unique_ptr<gimbal::SerialPort> serial;
    if (settings.trace)
        serial = std::make_unique<TracingPort>(gimbal::MakeSystemSerialPort(), trace_);
    session_ = std::make_unique<gimbal::DeviceSession>(
        *timers_, std::move(serial), gimbal::DeviceOptions{.packet_pause = settings.pace});
    session_->SetSerialNotify(notify_.get());
    session_->SetPortName(path);
    return true;
}

// Ignored before Start succeeds. The pointer is kept so that Release can remove it, so a listener
// must live until then.
void PortDevice::AddListener(gimbal::DeviceListener* listener) {
    if (!session_) return;
    session_->AddListener(listener);
    listeners_.push_back(listener);
}

// The id is shifted into the slot's range by hand, since this timer bypasses SlotTimers: slot 2
// uses 2 * 1000 + 999 = 2999.
void PortDevice::SetOwnTimer(std::chrono::milliseconds period) {
    if (slot_ != 0) fleet_.loop().SetTimer(slot_ * PortFleet::kSlotSpan + kOwnTimer, period);
}

void PortDevice::KillOwnTimer() {
    if (slot_ != 0) fleet_.loop().KillTimer(slot_ * PortFleet::kSlotSpan + kOwnTimer);
}

// May be called again, as the destructor does after an explicit call: pointers are tested or reset
// harmlessly, and slot 0, which the fleet never hands out, marks the device as gone.
void PortDevice::Release() {
    KillOwnTimer();
    if (session_)
        for (gimbal::DeviceListener* listener : listeners_) session_->RemoveListener(listener);
    listeners_.clear();
    // The session first: it closes the port and stops the watcher.
    session_.reset();
    // After the session, which holds a reference to these timers.
    timers_.reset();
    if (slot_ != 0) fleet_.Unregister(slot_);
    slot_ = 0;
    // Last, so the simulated gimbal is still there while the session closes its port.
    simulated_.reset();
}

void PortDevice::OnFleetTimer(int id) {
    if (id == kOwnTimer) {
        if (own_timer_) own_timer_();
        return;
    }
    if (session_) session_->OnTimer(id);
}

void PortDevice::OnFleetSerialData() {
    if (session_) session_->OnSerialData();
}

void PortDevice::OnFleetSerialHangUp() {
    if (session_) session_->OnSerialHangUp();
}

void PortDevice::OnFleetSerialWritten() {
    if (session_) session_->OnSerialWritten();
}

}  // namespace gimbalctl
