// Placeholder bodies; the loader replaces them.
#include "firmware/firmware_loader.h"

namespace gimbal {
FirmwareSummary InspectFirmware(std::string_view, std::span<const std::uint8_t>) { return {}; }
LoadOutcome LoadFirmwareFile(CGimbalLink&, View&, LogConsole&, int&, int&) { return LoadOutcome::file_error; }
}  // namespace gimbal
