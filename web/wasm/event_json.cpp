/*
 * Builds the JSON texts the page receives: the session's events, each marked by a "type" key, and
 * two documents without one, the load result and the joystick steps. Keys keep the order they are
 * first written in, because the documents are ordered_json. Upgrade states and string ids go out
 * as numbers, so a change to those values also changes what the page reads, while outcomes and
 * calibration groups go out as names.
 */
#include "web/wasm/event_json.h"

#include <nlohmann/json.hpp>

#include "core/calibration/calibration_procedure.h"
#include "core/calibration/commands.h"
#include "core/calibration/joystick_steps.h"
#include "core/calibration/reply_readings.h"
#include "core/firmware/firmware_json.h"
#include "core/firmware/loaded_firmware.h"
#include "core/firmware/version_text.h"
#include "core/ops/outcome_table.h"
#include "web/wasm/calibration_json.h"

namespace gimbal::web {
namespace {

using Json = nlohmann::ordered_json;

// The event documents carry the texts as the core wrote them; the page
// decides how to break lines.
std::string Dump(const Json& doc) {
    // Without the replace handler a single invalid UTF-8 byte, for instance in a file's path,
    // would make dump throw and no document would come out.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string LogEventJson(std::string_view entry) {
    return Dump({{"type", "log"}, {"text", entry}});
}

std::string StateEventJson(UpgradeState state) {
    return Dump({{"type", "state"}, {"state", static_cast<int>(state)}});
}

std::string ProgressEventJson(const UpgradeProgress& p) {
    return Dump({{"type", "progress"},
                 {"board", p.board},
                 {"done", p.packets_done},
                 {"position", p.position},
                 {"upper", p.upper}});
}

std::string EndedEventJson(const UpgradeResult& r) {
    return Dump({{"type", "ended"},
                 {"outcome", OutcomeName(r.outcome)},
                 {"argument", r.argument},
                 {"state", static_cast<int>(r.state)},
                 {"board", r.board},
                 {"reason", r.reason}});
}

std::string CalibrationEventJson(const CalibrationReply& reply, const CalibrationCommand* command,
                                 Language language) {
    Json readings = Json::array();
    for (const CalibrationReading& reading : ReplyReadings(reply))
        readings.push_back({{"name", reading.name}, {"value", reading.value}, {"ok", reading.ok}});
    // A caller without a command gets the one found by the reply's code and sub-command. That
    // search may find nothing too; then "command" is an empty string and "group" is left out.
    if (command == nullptr) command = FindCalibrationCommand(reply.code, reply.sub_command);
    Json doc = {{"type", "calibration"},
                {"command", command != nullptr ? command->name : std::string_view()},
                {"code", reply.code},
                {"status", CalibrationStatusText(reply, language)},
                {"readings", readings}};
    if (command != nullptr) doc["group"] = GroupName(command->group);
    if (reply.code == CMD_READ_VERSION) {
        doc["hardware"] = VersionText(reply.hardware_version);
        doc["firmware"] = VersionText(reply.firmware_version);
    }
    return Dump(doc);
}

std::string CalibrationFailedEventJson(const CalibrationCommand& command,
                                       CalibrationOutcome outcome) {
    return Dump({{"type", "calibration-failed"},
                 {"command", command.name},
                 {"code", command.code},
                 {"group", GroupName(command.group)},
                 {"outcome", OutcomeRowOf(outcome).name}});
}

std::string DeviceLostEventJson() {
    return Dump({{"type", "device-lost"}});
}

std::string MessageEventJson(std::string_view text, std::string_view detail) {
    return Dump({{"type", "message"}, {"text", text}, {"detail", detail}});
}

std::string LoadResultJson(const std::string& path, const FirmwareLoadResult& loaded,
                           Language language) {
    Json doc = {{"file", path}, {"legal", loaded.ok()}};
    // There is no firmware to describe here, so the document ends with the error and its reason.
    // This error text is fixed, while those of the next two outcomes follow `language`.
    if (loaded.outcome == LoadOutcome::file_error) {
        doc["error"] = fixed_text::kFileOpenError;
        doc["reason"] = loaded.reason;
        return Dump(doc);
    }
    if (loaded.outcome == LoadOutcome::illegal) {
        doc["error"] = LoadString(StringId::illegal_file, language);
        return Dump(doc);
    }
    // Unlike the two outcomes above, a file that is too large gets its error and still goes on to
    // the firmware's details. Each outcome that gets this far must carry `firmware`, which is
    // dereferenced below.
    if (loaded.outcome == LoadOutcome::too_large)
        doc["error"] = LoadString(StringId::file_too_large, language);
    AppendFirmwareJson(doc, loaded.firmware->summary(), FirmwareJsonShape::page);
    return Dump(doc);
}

std::string JoystickStepsJson() {
    Json steps = Json::array();
    for (const JoystickStep& step : JoystickSteps()) {
        // The null is what an instruction step keeps, and it has no position or range. A command
        // step replaces it with the name, in the same place in the object, and adds the other
        // three keys.
        Json item = {{"string", static_cast<int>(step.text)}, {"command", nullptr}};
        if (const CalibrationCommand* command = step.command) {
            item["command"] = command->name;
            item["position"] = command->position;
            item["low"] = command->expected.low;
            item["high"] = command->expected.high;
        }
        steps.push_back(item);
    }
    return Dump(steps);
}

}  // namespace gimbal::web
