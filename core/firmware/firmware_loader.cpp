#include "core/firmware/firmware_loader.h"

#include <utility>

namespace gimbal {

FirmwareLoadResult LoadResultFor(std::shared_ptr<const LoadedFirmware> firmware) {
    FirmwareLoadResult result;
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

UpgradeResult FirmwareLoadResult::AsUpgradeResult() const {
    UpgradeResult result;
    switch (outcome) {
        case LoadOutcome::loaded:
            result.outcome = UpgradeOutcome::complete;
            break;
        case LoadOutcome::illegal:
            result.outcome = UpgradeOutcome::illegal_file;
            break;
        case LoadOutcome::too_large:
            result.outcome = UpgradeOutcome::too_many_packets;
            break;
        case LoadOutcome::file_error:
            result.outcome = UpgradeOutcome::file_unreadable;
            result.reason = reason;
            break;
    }
    return result;
}

}  // namespace gimbal
