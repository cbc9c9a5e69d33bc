#include "apps/gimbalctl/port_fleet.h"

namespace gimbalctl {

PortFleet::PortFleet(gimbal::EventLoop& loop) : loop_(loop) {
    loop_.SetTimerHandler([this](int id) { OnTimer(id); });
}

int PortFleet::Register(FleetMember* member) {
    const int slot = next_slot_++;
    members_[slot] = member;
    return slot;
}

void PortFleet::Unregister(int slot) {
    members_.erase(slot);
}

void PortFleet::OnTimer(int id) {
    const auto it = members_.find(id / kSlotSpan);
    if (it != members_.end()) it->second->OnFleetTimer(id % kSlotSpan);
}

void PortFleet::Deliver(int slot, bool hang_up) {
    const auto it = members_.find(slot);
    if (it == members_.end()) return;
    if (hang_up)
        it->second->OnFleetSerialHangUp();
    else
        it->second->OnFleetSerialData();
}

SlotTimers::~SlotTimers() {
    for (const int id : active_) loop_.KillTimer(base_ + id);
}

void SlotTimers::SetTimer(int id, std::chrono::milliseconds period) {
    active_.insert(id);
    loop_.SetTimer(base_ + id, period);
}

void SlotTimers::KillTimer(int id) {
    active_.erase(id);
    loop_.KillTimer(base_ + id);
}

void SlotNotify::notify_received(int) {
    PortFleet* fleet = &fleet_;
    const int slot = slot_;
    fleet_.loop().Post([fleet, slot] { fleet->Deliver(slot, false); });
}

void SlotNotify::notify_hangup(int) {
    PortFleet* fleet = &fleet_;
    const int slot = slot_;
    fleet_.loop().Post([fleet, slot] { fleet->Deliver(slot, true); });
}

}  // namespace gimbalctl
