#pragma once
// Files made at build time from gimbalctl's command line and the calibration
// command table, so that they name exactly what the parser takes.
#include <string>
#include <string_view>

namespace gimbalctl {

// The bash completion script.
std::string BashCompletion();

// `source` with its placeholders filled in: @CALIBRATION_COMMANDS@ (the names
// `calibrate` takes, as a roff list) and @SIMULATE_OPTIONS@ (the simulated
// gimbal's options, one tagged paragraph each).
std::string ExpandManPage(std::string_view source);

// `text` with the characters roff would take for its own escaped.
std::string RoffEscape(std::string_view text);

}  // namespace gimbalctl
