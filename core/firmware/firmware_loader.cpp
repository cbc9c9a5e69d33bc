/*
 * Turns firmware bytes, or a firmware already loaded, into a result whose outcome is taken from
 * the firmware's summary.
 */
#include "core/firmware/firmware_loader.h"

#include <utility>

namespace gimbal {

FirmwareLoadResult LoadResultFor(std::shared_ptr<const LoadedFirmware> firmware) {
    FirmwareLoadResult result;
    // A null firmware keeps the defaults: file_error with an empty reason.
    if (!firmware) return result;
    const FirmwareSummary& s = firmware->summary();
    result.outcome = !s.legal      ? LoadOutcome::illegal
                     : s.too_large ? LoadOutcome::too_large
                                   : LoadOutcome::loaded;
    result.firmware = std::move(firmware);
    return result;
}

FirmwareLoadResult LoadFirmwareBytes(std::string path, std::vector<std::uint8_t> bytes) {
    return LoadResultFor(std::make_shared<const LoadedFirmware>(std::move(path), std::move(bytes)));
}

}  // namespace gimbal
