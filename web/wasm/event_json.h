#pragma once
// The session's events and the loader's verdict as the JSON the page reads.
#include <cstdint>
#include <string>

#include "core/firmware/firmware_loader.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {
struct CalibrationCommand;
}  // namespace gimbal

namespace gimbal::web {

std::string LogEventJson(std::string_view entry);
std::string StateEventJson(UpgradeState state);
std::string ProgressEventJson(const UpgradeProgress& progress);
std::string EndedEventJson(const UpgradeResult& result);
// The reply of `command` (null: found by the reply's code) with its status
// text in `language`, its judged readings and its command's group.
std::string CalibrationEventJson(const CalibrationReply& reply, const CalibrationCommand* command,
                                 Language language);
std::string CalibrationFailedEventJson(const CalibrationCommand& command,
                                       CalibrationOutcome outcome);
std::string DeviceLostEventJson();
std::string MessageEventJson(std::string_view text, std::string_view detail);

// What `gimbalctl info` tells of a file: kind, versions, images and packet
// plan, or (legal false) the reason in `language`.
std::string LoadResultJson(const std::string& path, const FirmwareLoadResult& loaded,
                           Language language);

// The joystick's guided steps in the help text's order: each its string id
// and the command it runs (null for an instruction only) with the position
// and the range a good reading lies in.
std::string JoystickStepsJson();

}  // namespace gimbal::web
