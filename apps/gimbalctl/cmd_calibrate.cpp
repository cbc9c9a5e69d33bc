// gimbalctl calibrate --port PORT [--lang en|zh] [--trace] [--json] COMMAND
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/version_text.h"
#include "core/ops/outcome_table.h"

namespace gimbalctl {
namespace {

// The same facts as the text: the status lines and the readings with their verdicts.
nlohmann::ordered_json OutcomeJson(const std::string& name, const CommandOutcome& outcome) {
    // StatusLines drops leading line breaks and ends the text with one. JSON needs neither, so the
    // last one goes too: an empty status comes back as "\n" and ends up as "".
    std::string status = StatusLines(outcome.status);
    if (!status.empty() && status.back() == '\n') status.pop_back();
    nlohmann::ordered_json readings = nlohmann::ordered_json::array();
    for (const Reading& reading : outcome.readings)
        readings.push_back({{"name", reading.name},
                            {"value", reading.value},
                            {"verdict", reading.ok ? "ok" : "bad"}});
    nlohmann::ordered_json doc = {{"command", name},
                                  {"replied", outcome.replied},
                                  {"status", status},
                                  {"readings", readings}};
    // The two version keys appear only for a version reply, so a reader of the JSON must treat
    // them as optional.
    if (outcome.reply && outcome.reply->code == gimbal::CMD_READ_VERSION) {
        doc["hardware"] = gimbal::VersionText(outcome.reply->hardware_version);
        doc["firmware"] = gimbal::VersionText(outcome.reply->firmware_version);
    }
    // Present only when the session itself ended the command; a wait that simply ran out leaves
    // `replied` false and no `failure` key.
    if (outcome.failure) doc["failure"] = gimbal::OutcomeRowOf(*outcome.failure).name;
    return doc;
}

}  // namespace

// Every usage check comes before the session is made, so a mistyped command never opens the port.
// The guided calibration returns its own status; a single command takes its exit status and error
// text from the outcome table.
int RunCalibrate(const CalibrateOptions& calibrate, Io& io) {
    const CommonOptions& options = calibrate.common;
    const bool json = calibrate.json;
    const std::vector<std::string>& operands = calibrate.operands;
    if (options.port.empty()) return UsageError(io, "calibrate needs --port PORT");
    if (operands.empty()) return UsageError(io, "no calibration command given");
    if (operands.size() > 1) return UsageError(io, "unexpected operand '" + operands[1] + "'");
    const std::string& name = operands.front();
    const bool guided = name == kGuidedJoystick;
    // Null stands for two cases, guided and unknown. The unknown one returns just below, so
    // `command` can be dereferenced once the guided branch has returned.
    const gimbal::CalibrationCommand* command =
        guided ? nullptr : gimbal::FindCalibrationCommand(name);
    if (!guided && command == nullptr)
        return UsageError(io, "unknown calibration command '" + name + "'");
    if (guided && json) return UsageError(io, "--json does not apply to the guided joystick");

    Session session(io, options);
    if (const int status = session.Start(); status != kExitOk) return status;
    if (const int status = session.OpenPort(); status != kExitOk) return status;

    if (guided) {
        const auto read_line = [&io]() -> std::optional<std::string> {
            std::string line;
            // End of input becomes nullopt, which differs from an empty line, the user just
            // pressing Enter.
            if (!std::getline(io.in, line)) return std::nullopt;
            // A terminal echoes the user's Enter; piped answers leave the prompt open.
            if (!io.in_is_terminal) io.out << "\n";
            return line;
        };
        return RunGuidedJoystick(session, read_line, io.out);
    }

    const CommandOutcome outcome = RunCalibrationCommand(session, *command);
    if (json) {
        // The port's name is whatever bytes the user typed.
        io.out << OutcomeJson(name, outcome)
                      .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
               << "\n";
    } else {
        // A timed request that failed shows its page's failure text.
        if (!outcome.status.empty()) io.out << StatusLines(outcome.status);
        for (const Reading& reading : outcome.readings) io.out << FormatReading(reading);
    }
    io.out << std::flush;
    // The order decides which cause is named. A reply counts even if the port was lost afterwards,
    // and a lost port outranks the failure the session reported. With none of the three, the wait
    // ran out and the outcome is no_reply.
    const gimbal::CalibrationOutcome ended =
        outcome.replied   ? gimbal::CalibrationOutcome::reply
        : session.Lost()  ? gimbal::CalibrationOutcome::device_lost
        : outcome.failure ? *outcome.failure
                          : gimbal::CalibrationOutcome::no_reply;
    const gimbal::CalibrationOutcomeRow& row = gimbal::OutcomeRowOf(ended);
    if (!row.text.empty()) {
        std::string text(row.text);
        // Only the first placeholder is filled in: with the name `X`, a row text "{command}
        // failed" would print as "X failed". A row without text prints nothing.
        if (const std::size_t at = text.find("{command}"); at != std::string::npos)
            text.replace(at, std::string_view("{command}").size(), name);
        io.err << "gimbalctl: " << text << "\n";
    }
    return row.exit_status;
}

}  // namespace gimbalctl
