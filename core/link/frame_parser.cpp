/*
 * Feeds ring bytes through a state machine that collects one frame in m_frame and checks its sum
 * once the trailer arrives. ParserState and m_frame with its length carry a half-received frame
 * from one poll to the next, so the same assembler and state must stay together. The returned
 * pointer leads into m_frame, which later polls overwrite.
 */
#include "core/link/frame_parser.h"

#include "core/link/frame.h"

namespace gimbal {

const std::uint8_t* FrameAssembler::PollReceiveRing(ReceiveRing& ring, ParserState& state) {
    while (ring.Count() > 0) {
        const std::uint8_t b = ring.PopReceiveByte();
        switch (state.m_parserState) {
            case 0:
                if (b == frame::kHeader1) state.m_parserState = 1;
                break;
            case 1:
                if (b == frame::kHeader2) {
                    m_frame[0] = frame::kHeader1;
                    m_frame[1] = frame::kHeader2;
                    m_frameLen = 2;
                    state.m_parserState = 2;
                } else {
                    state.m_parserState = 0;
                }
                break;
            case 2:
                if (b == 0x00) {
                    state.m_parserState = 0;
                } else {
                    // Holds just the low length byte until the high one arrives.
                    state.m_remaining = b;
                    m_frame[m_frameLen++] = b;
                    state.m_parserState = 3;
                }
                break;
            case 3: {
                m_frame[m_frameLen++] = b;
                // The frame has L + 2 bytes and four are stored by now, so L - 2 remain. For L = 5
                // that is 3: one payload byte, the sum and the trailer.
                state.m_remaining = state.m_remaining + 256 * b - 2;
                const int length = state.m_remaining + 2;
                // L of 1 or 2 never counts down to its end, and L above 510
                // does not fit the frame buffer: drop such a frame and hunt.
                state.m_parserState = (length < 3 || length > kMaxLength) ? 0 : 4;
                break;
            }
            case 4:
                m_frame[m_frameLen++] = b;
                if (--state.m_remaining != 0) break;
                state.m_parserState = 0;
                // Without the trailer the collected bytes are dropped, and the hunt goes on with
                // the next byte in the ring.
                if (b == frame::kTrailer) {
                    ring.ClearReceiveRing();
                    return frame::VerifyFrameChecksum(m_frame) ? m_frame : nullptr;
                }
                break;
            default:
                state.m_parserState = 0;
                break;
        }
    }
    return nullptr;
}

}  // namespace gimbal
