// Placeholder bodies; the serial back end replaces them.
#include "serial/port_name.h"

namespace gimbal {
std::optional<std::string> WindowsDeviceName(int) { return std::nullopt; }
std::optional<int> ParseComPort(std::string_view) { return std::nullopt; }
}  // namespace gimbal
