/*
 * Shares one event loop among several members by slot number. Timer ids carry the slot in their
 * thousands, and watcher notifications are posted to the loop with the slot beside them. Both are
 * looked up in the member map on arrival, so whatever comes for an unregistered slot is dropped.
 */
#include "apps/gimbalctl/port_fleet.h"

namespace gimbalctl {

// The handler captures this fleet, so the fleet must outlive any timer the loop still delivers.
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

// Splits the id again: 3007 goes to slot 3 as its timer 7.
void PortFleet::OnTimer(int id) {
    const auto it = members_.find(id / kSlotSpan);
    if (it != members_.end()) it->second->OnFleetTimer(id % kSlotSpan);
}

void PortFleet::Deliver(int slot, Notice notice) {
    const auto it = members_.find(slot);
    if (it == members_.end()) return;
    switch (notice) {
        case Notice::data:
            it->second->OnFleetSerialData();
            break;
        case Notice::hang_up:
            it->second->OnFleetSerialHangUp();
            break;
        case Notice::written:
            it->second->OnFleetSerialWritten();
            break;
    }
}

// Kills only the ids still marked active, so the loop holds no timer for a slot whose core has
// gone.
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

// The task captures the fleet and the slot number, not this object, which may be destroyed before
// the loop runs it. The fleet itself must still exist then.
void SlotNotify::Post(PortFleet::Notice notice) {
    PortFleet* fleet = &fleet_;
    const int slot = slot_;
    fleet_.loop().Post([fleet, slot, notice] { fleet->Deliver(slot, notice); });
}

void SlotNotify::notify_received(int) {
    Post(PortFleet::Notice::data);
}

void SlotNotify::notify_hangup(int) {
    Post(PortFleet::Notice::hang_up);
}

void SlotNotify::notify_written(int) {
    Post(PortFleet::Notice::written);
}

}  // namespace gimbalctl
