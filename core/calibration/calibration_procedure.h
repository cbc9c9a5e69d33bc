#pragma once
// The calibration command set on a device session: a row of the command
// table sent, the gimbal's replies decoded, and the timed request of the
// gyro and acc calibrations (timer 3). Everything runs on the session's thread.
#include <cstdint>
#include <optional>
#include <string>

#include "core/calibration/calibration_host.h"
#include "core/calibration/commands.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {

// A reply as the decoder read it.
struct DecodedCalibrationReply {
    // Its status string is that of the page that owns the command.
    CalibrationReply reply;
    const CalibrationCommand* layout = nullptr;   // the code's length and data fields
    const CalibrationCommand* command = nullptr;  // the row it answers; null for an unknown
                                                  // sub-command
};

// Reads a verified frame as a calibration reply. Nothing for codes outside
// the command set and for frames whose length field does not cover every
// field of their code.
std::optional<DecodedCalibrationReply> DecodeCalibrationReply(const std::uint8_t* frame);

// The text a reply puts in its page's status line, in `language`: the
// status string, or StringId::versions formatted with the versions. Empty when the
// reply shows no text.
std::string CalibrationStatusText(const CalibrationReply& reply, Language language);

class CalibrationProcedure {
  public:
    explicit CalibrationProcedure(CalibrationHost& host) : host_(host) {}
    CalibrationProcedure(const CalibrationProcedure&) = delete;
    CalibrationProcedure& operator=(const CalibrationProcedure&) = delete;

    // Builds the row's payload, prepares a timed request and writes the
    // frame; on a closed port tells port_closed (a timed request still waits).
    void Send(const CalibrationCommand& command);
    // A verified frame while replies go to calibration.
    void OnCalibrationReply(const std::uint8_t* frame);
    // A tick of timer 3.
    void OnAttitudeTimer();
    // The device went away: a timed request that waits ends now with device_lost.
    void OnDeviceLost();

    // True while a timed request waits for its reply.
    bool waiting() const { return waiting_ != nullptr; }
    int wait_ticks() const { return wait_ticks_; }

  private:
    void StartTimedRequest(const CalibrationCommand& command);
    void EndTimedRequest();

    CalibrationHost& host_;
    int wait_ticks_ = 0;
    const CalibrationCommand* waiting_ = nullptr;  // the request timer 3 watches
};

}  // namespace gimbal
