#pragma once
// Several main window cores on one event loop in one thread. Every core gets
// its own range of timer ids on the loop and its own watcher notifications,
// delivered by slot number so that nothing reaches a run that has ended.
#include <chrono>
#include <map>
#include <set>

#include "core/runtime/event_loop.h"
#include "core/runtime/timers.h"
#include "core/serial/serial_port.h"

namespace gimbalctl {

// What the fleet delivers to one of its cores, on the loop's thread.
class FleetMember {
  public:
    virtual ~FleetMember() = default;
    virtual void OnFleetTimer(int id) = 0;
    virtual void OnFleetSerialData() = 0;
    virtual void OnFleetSerialHangUp() = 0;
    virtual void OnFleetSerialWritten() = 0;
};

class PortFleet {
  public:
    // Timer ids a core may use: 0 .. kSlotSpan - 1.
    static constexpr int kSlotSpan = 1000;

    explicit PortFleet(gimbal::EventLoop& loop);
    PortFleet(const PortFleet&) = delete;
    PortFleet& operator=(const PortFleet&) = delete;

    gimbal::EventLoop& loop() { return loop_; }

    // Loop thread only. A slot is never reused, so a late notification for an
    // ended member finds nobody.
    int Register(FleetMember* member);
    void Unregister(int slot);

  private:
    void OnTimer(int id);
    enum class Notice { data, hang_up, written };
    void Deliver(int slot, Notice notice);
    friend class SlotNotify;

    gimbal::EventLoop& loop_;
    std::map<int, FleetMember*> members_;
    int next_slot_ = 1;
};

// One core's timers: its ids shifted into its slot's range. Kills what it
// set when destroyed.
class SlotTimers : public gimbal::Timers {
  public:
    SlotTimers(gimbal::EventLoop& loop, int slot)
        : loop_(loop), base_(slot * PortFleet::kSlotSpan) {}
    ~SlotTimers() override;
    SlotTimers(const SlotTimers&) = delete;
    SlotTimers& operator=(const SlotTimers&) = delete;

    void SetTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;

  private:
    gimbal::EventLoop& loop_;
    int base_;
    std::set<int> active_;
};

// One core's watcher notifications, posted to the loop (any thread may call).
class SlotNotify : public gimbal::SerialNotify {
  public:
    SlotNotify(PortFleet& fleet, int slot) : fleet_(fleet), slot_(slot) {}
    void notify_received(int) override;
    void notify_hangup(int) override;
    void notify_written(int) override;

  private:
    void Post(PortFleet::Notice notice);
    PortFleet& fleet_;
    int slot_;
};

}  // namespace gimbalctl
