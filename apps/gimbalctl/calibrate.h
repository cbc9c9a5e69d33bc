#pragma once
// `gimbalctl calibrate`: one calibration command as the page that owns its
// button would send it, or the guided joystick calibration. The logic runs
// against a DeviceBench so tests can drive it on a virtual clock.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/gimbalctl/device_bench.h"
#include "core/calibration/commands.h"
#include "core/calibration/reply_readings.h"
#include "core/device/device_session.h"

namespace gimbalctl {

using Reading = gimbal::CalibrationReading;

struct CommandOutcome {
    bool replied = false;  // the reply with the command's code was decoded
    // The owning page's status text: the reply's, or a timed request's failure text.
    std::string status;
    std::vector<Reading> readings;                  // empty for commands whose reply carries none
    std::optional<gimbal::CalibrationReply> reply;  // the decoded reply
    std::optional<gimbal::CalibrationOutcome> failure;  // how the session ended it without one
};

// Sends the command as the page that owns its button would, and waits up to 3 s for
// the reply with the command's code (for CMD_ACC also its sub-command). A
// timed request that gets no reply waits on for the page's own time-out, so
// its failure text is what the status shows.
CommandOutcome RunCalibrationCommand(DeviceBench& bench, const gimbal::CalibrationCommand& command);

// True when `reply` answers `command`: its code, and for the accelerometer
// the sub-command that was asked.
bool Answers(const gimbal::CalibrationReply& reply, const gimbal::CalibrationCommand& command);

// "NAME VALUE ok|bad\n".
std::string FormatReading(const Reading& reading);
// A status text as lines for a terminal: no empty first line, a line end at the end.
std::string StatusLines(std::string_view status);

// The guided joystick calibration: one help step at a time, a reading per
// position judged against its range and asked again when out of range, and
// the save only when every position is in range or the user insists.
// `read_line` returns the user's next line, or nothing at the end of input.
// Returns kExitOk when saved, kExitFailed otherwise.
int RunGuidedJoystick(DeviceBench& bench,
                      const std::function<std::optional<std::string>()>& read_line,
                      std::ostream& out);

}  // namespace gimbalctl
