#pragma once
// Turns the bytes of the receive ring into verified frames, one per poll.
#include <cstdint>

#include "core/link/receive_ring.h"

namespace gimbal {

// Parser state as the link object keeps it.
struct ParserState {
    int m_parserState = 0;  // 0 hunt, 1 second header byte, 2 length low, 3 length high, 4 body
    int m_remaining = 0;    // frame bytes still expected after the length field
};

class FrameAssembler {
  public:
    static constexpr int kFrameSize = 512;
    // Largest L whose frame (L + 2 bytes) fits in m_frame.
    static constexpr int kMaxLength = kFrameSize - 2;

    // Drains `ring` through the parser. Stops at the first frame that ends in
    // its trailer: the ring is then emptied (bytes behind that frame in the
    // same ring are discarded) and the frame is returned if its checksum holds.
    // Returns nullptr when no verified frame was completed.
    const std::uint8_t* PollReceiveRing(ReceiveRing& ring, ParserState& state);

    const std::uint8_t* frame() const { return m_frame; }
    int frame_len() const { return m_frameLen; }

  private:
    std::uint8_t m_frame[kFrameSize] = {};
    int m_frameLen = 0;
};

}  // namespace gimbal
