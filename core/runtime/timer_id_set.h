#pragma once
// A set of timer ids that never allocates: the core's timer ids are small
// constants, and the set changes on every served packet.
#include <cstdint>

#include "core/runtime/timers.h"

namespace gimbal {

class TimerIdSet {
  public:
    static constexpr int kMaxId = 31;

    void insert(int id) {
        if (InRange(id)) bits_ |= Bit(id);
    }
    void erase(int id) {
        if (InRange(id)) bits_ &= ~Bit(id);
    }
    bool contains(int id) const { return InRange(id) && (bits_ & Bit(id)) != 0; }
    bool empty() const { return bits_ == 0; }
    void clear() { bits_ = 0; }

    // The ids in ascending order, as a message queue would deliver them.
    template <typename F>
    void ForEach(F&& f) const {
        for (int id = 0; id <= kMaxId; ++id)
            if (contains(id)) f(id);
    }

  private:
    static bool InRange(int id) { return id >= 0 && id <= kMaxId; }
    static std::uint32_t Bit(int id) { return std::uint32_t{1} << id; }

    std::uint32_t bits_ = 0;
};

static_assert(TIMER_NO_PROGRESS <= TimerIdSet::kMaxId);

}  // namespace gimbal
