#pragma once
// The window's command line, read before the toolkit starts: --help and
// --version need no display, and a bad option is said without one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/res/string_table.h"

namespace gimbal::gui {

struct StartOptions {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    std::uint8_t language = LANG_ENGLISH;
    bool simulate = false;
    // A firmware file to open at start, as Open File would open it.
    std::optional<std::string> file;
    // A release catalogue to open at start, as Open Catalogue would open it.
    std::optional<std::string> catalogue;
    // The public key file a catalogue's signature must verify with; without,
    // the setting (TrustedKeySetting) names it.
    std::optional<std::string> trust;
    // For usage_error: one line saying what is wrong.
    std::string error;
};

// `args` without the program's name. --help and --version win over anything
// after them, as they do in most tools; "--" ends the options.
StartOptions ParseStartOptions(const std::vector<std::string_view>& args);

// True when `args` hold an option of the toolkit's own (-platform, -style,
// ...), which the toolkit takes out of the command line when it starts.
bool HasToolkitOption(const std::vector<std::string_view>& args);

// The text --help prints.
std::string StartUsage();

// Help, version or a usage error: printed, and the exit status returned.
// Nothing for a run.
std::optional<int> AnswerWithoutWindow(const StartOptions& options);

}  // namespace gimbal::gui
