#include "core/calibration/calibration_procedure.h"

#include "core/link/frame.h"
#include "core/runtime/timers.h"
#include "core/runtime/timing.h"

namespace gimbal {

void CalibrationProcedure::Send(const CalibrationCommand& command) {
    std::uint8_t send_buf[kSendBufSize] = {};
    const int index = BuildCommandPayload(send_buf, command);
    // After the payload is built and before it is sent, so that a closed
    // port still ends the wait through the time-out.
    if (command.pending != 0) StartTimedRequest(command);
    if (!host_.SendPayload(send_buf, index - frame::kPayloadOffset))
        host_.TellCalibrationFailed(command, CalibrationOutcome::port_closed);
}

void CalibrationProcedure::StartTimedRequest(const CalibrationCommand& command) {
    wait_ticks_ = 0;
    waiting_ = &command;
    host_.timers().SetTimer(TIMER_CALIBRATION, timing::kCalibrationTick);
}

void CalibrationProcedure::EndTimedRequest() {
    host_.timers().KillTimer(TIMER_CALIBRATION);
    waiting_ = nullptr;
}

void CalibrationProcedure::OnAttitudeTimer() {
    if (++wait_ticks_ < timing::kCalibrationTicks) return;
    host_.timers().KillTimer(TIMER_CALIBRATION);
    wait_ticks_ = 0;
    const CalibrationCommand* timed = waiting_;
    waiting_ = nullptr;
    if (timed == nullptr) return;
    host_.TellCalibrationFailed(*timed, CalibrationOutcome::no_reply);
}

void CalibrationProcedure::OnDeviceLost() {
    const CalibrationCommand* timed = waiting_;
    if (timed == nullptr) return;
    host_.timers().KillTimer(TIMER_CALIBRATION);
    wait_ticks_ = 0;
    waiting_ = nullptr;
    host_.TellCalibrationFailed(*timed, CalibrationOutcome::device_lost);
}

void CalibrationProcedure::OnCalibrationReply(const std::uint8_t* frame) {
    const std::optional<DecodedCalibrationReply> decoded = DecodeCalibrationReply(frame);
    if (!decoded) return;
    // The reply that a timed request waits for ends either wait: the decoder
    // does not look at which one is outstanding.
    if (decoded->command != nullptr && decoded->command->pending != 0) EndTimedRequest();
    host_.TellCalibrationReply(decoded->reply, decoded->command);
}

}  // namespace gimbal
