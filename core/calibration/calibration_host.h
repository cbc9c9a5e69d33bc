#pragma once
// What the calibration command set needs of the session that sends it: a
// frame on the port, timer 3 and the listeners. The session implements it.
#include <cstdint>

#include "core/calibration/commands.h"
#include "core/ops/outcomes.h"
#include "core/runtime/timers.h"

namespace gimbal {

class CalibrationHost {
  public:
    virtual ~CalibrationHost() = default;
    // Frames and writes a payload at send_buf[4..); false when the port is
    // closed (nothing is sent).
    virtual bool SendPayload(std::uint8_t* send_buf, int payload_len) = 0;
    virtual Timers& timers() = 0;
    virtual void TellCalibrationReply(const CalibrationReply& reply,
                                      const CalibrationCommand* command) = 0;
    virtual void TellCalibrationFailed(const CalibrationCommand& command,
                                       CalibrationOutcome outcome) = 0;
};

}  // namespace gimbal
