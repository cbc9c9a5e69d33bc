#pragma once
// The receive ring between the serial notification and the 5 ms parse tick.
#include <cstdint>

namespace gimbal {

class ReceiveRing {
  public:
    static constexpr int kSize = 512;

    // Stores one byte. A full ring refuses it (returns false) rather than
    // overwrite an unread byte; callers read no more than Free() bytes.
    bool PushReceiveByte(std::uint8_t b);
    // Takes the oldest byte; call only while Count() > 0.
    std::uint8_t PopReceiveByte();
    void ClearReceiveRing();

    int Count() const { return count_; }
    int Free() const { return kSize - count_; }

  private:
    std::uint8_t data_[kSize] = {};
    int write_ = 0;
    int read_ = 0;
    int count_ = 0;
};

}  // namespace gimbal
