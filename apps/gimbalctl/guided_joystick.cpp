// The guided joystick calibration of `gimbalctl calibrate --port PORT joystick`.
#include <algorithm>
#include <cctype>
#include <ostream>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/cli.h"
#include "core/calibration/joystick_steps.h"

namespace gimbalctl {
namespace {

// The carriage return counts as a blank, so an answer from a line ended by \r\n still matches the
// words in Ask.
constexpr std::string_view kBlanks = " \t\r\n";

// The result points into `text` and is valid only while that string lives. Text that is empty or
// all blanks gives an empty view; " N\r" gives "N".
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// go_on stands for a bare Enter and for any word Ask does not know, so a prompt must treat it as
// its default.
enum class Answer { go_on, next, yes, quit };

// The user's answer at a prompt; the end of input quits.
Answer Ask(const std::function<std::optional<std::string>()>& read_line, std::ostream& out,
           std::string_view prompt) {
    // The prompt ends without a newline, so it is flushed to be seen before the read waits.
    out << prompt << std::flush;
    const std::optional<std::string> line = read_line();
    if (!line) {
        out << "\n";
        return Answer::quit;
    }
    std::string word(Trim(*line));
    // std::tolower is undefined for negative values, so each char is passed as unsigned char; a
    // byte above 127 would otherwise be negative where char is signed.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "q" || word == "quit") return Answer::quit;
    if (word == "n" || word == "next") return Answer::next;
    if (word == "y" || word == "yes") return Answer::yes;
    return Answer::go_on;
}

// Returns the failing exit status, so a caller can print the reason and leave in one statement.
int Abort(std::ostream& out, std::string_view why) {
    out << why << " The joystick calibration was not saved.\n";
    return kExitFailed;
}

}  // namespace

// Walks the steps in the table's order. A step without a command only waits for the user, a
// command with a position is read until it is in range or the user accepts it, and the first
// command without a position is kept as the save. The save is sent only after the last prompt, so
// quitting anywhere earlier sends none.
int RunGuidedJoystick(DeviceBench& bench,
                      const std::function<std::optional<std::string>()>& read_line,
                      std::ostream& out) {
    // The positions, each at the step that asks for it, and then Save.
    std::vector<std::string_view> out_of_range;
    const gimbal::CalibrationCommand* save = nullptr;
    for (const gimbal::JoystickStep& step : gimbal::JoystickSteps()) {
        out << "\n" << gimbal::LoadString(step.text, bench.language()) << "\n";
        const gimbal::CalibrationCommand* command = step.command;
        if (command == nullptr) {
            // The one instruction without a command is to connect the gimbal.
            if (Ask(read_line, out, "Press Enter when the gimbal is connected (q quits): ") ==
                Answer::quit)
                return Abort(out, "Stopped.");
            continue;
        }
        // An empty position marks the save. It ends the walk, so steps listed after it are not
        // shown.
        if (command->position.empty()) {
            save = command;
            break;
        }
        const std::string_view name = command->position;
        const std::string where = name == "middle"
                                      ? "released (middle)"
                                      : "pushed fully " + std::string(name) + " and held";
        Answer answer = Ask(read_line, out,
                            "With the joystick " + where + ", press Enter to read it (q quits): ");
        for (;;) {
            if (answer == Answer::quit) return Abort(out, "Stopped.");
            const CommandOutcome outcome = RunCalibrationCommand(bench, *command);
            // Tested before the reply is judged, so a gimbal that vanished ends the calibration
            // instead of being taken for a slow one and asked again.
            if (bench.Lost()) return Abort(out, "The gimbal went away.");
            // No reply counts as out of range. After a reply a single bad reading is enough to
            // fail the position, but the loop still prints the remaining ones.
            bool in_range = outcome.replied;
            if (outcome.replied) {
                out << StatusLines(outcome.status);
                for (const Reading& reading : outcome.readings) {
                    out << FormatReading(reading);
                    in_range = in_range && reading.ok;
                }
            } else {
                out << "No reply within 3 s.\n";
            }
            if (in_range) break;
            if (outcome.replied)
                out << "Out of range: expected " << command->expected.low << " to "
                    << command->expected.high << ".\n";
            // Only n and q leave the loop; Enter, y or any other word runs the command again.
            answer = Ask(read_line, out,
                         "Press Enter to read again, n to go on with this reading, q to quit: ");
            if (answer == Answer::next) {
                // Kept for the save prompt, which names these positions and then asks for an
                // explicit yes.
                out_of_range.push_back(name);
                break;
            }
        }
    }

    if (out_of_range.empty()) {
        if (Ask(read_line, out, "Press Enter to save (q quits without saving): ") == Answer::quit)
            return Abort(out, "Stopped.");
    } else {
        out << "Not in range:";
        for (std::string_view name : out_of_range) out << " " << name;
        out << ".\n";
        const Answer answer = Ask(read_line, out, "Save anyway? [y/N]: ");
        if (answer == Answer::quit) return Abort(out, "Stopped.");
        // A bare Enter comes back as go_on, which is not yes, so the default declines, as the
        // capital N in the prompt says.
        if (answer != Answer::yes) return Abort(out, "Save declined.");
    }

    if (save == nullptr) return Abort(out, "The command table has no joystick save.");
    const CommandOutcome outcome = RunCalibrationCommand(bench, *save);
    // Without a reply it is unknown whether the save took effect, so the run fails with its own
    // message rather than through Abort, which would claim that nothing was saved.
    if (!outcome.replied) {
        out << "No reply to the save within 3 s; the gimbal may not have stored the calibration.\n";
        return kExitFailed;
    }
    out << StatusLines(outcome.status);
    return kExitOk;
}

}  // namespace gimbalctl
