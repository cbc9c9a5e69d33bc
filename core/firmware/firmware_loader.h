#pragma once
// The loader: bytes in, a loaded firmware or the reason it cannot be sent
// out. It shows, logs and displays nothing; callers turn results into texts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/firmware/firmware_summary.h"
#include "core/firmware/loaded_firmware.h"

namespace gimbal {

enum class LoadOutcome {
    loaded,
    illegal,     // no kind, no trailer room or no brand marker
    too_large,   // more than 255 data packets, or larger than any firmware file
    file_error,  // the file could not be read
};

struct FirmwareLoadResult {
    LoadOutcome outcome = LoadOutcome::file_error;
    std::string reason;  // file_error: the system's words
    // The bytes and what they hold, also when illegal or too large; null
    // after file_error.
    std::shared_ptr<const LoadedFirmware> firmware;

    bool ok() const { return outcome == LoadOutcome::loaded; }
};

// What a firmware read earlier amounts to (loaded, illegal or too large).
FirmwareLoadResult LoadResultFor(std::shared_ptr<const LoadedFirmware> firmware);

// Pure: classifies `bytes` as the file `path` and says whether it can be sent.
FirmwareLoadResult LoadFirmwareBytes(std::string path, std::vector<std::uint8_t> bytes);

// Opens `path` by the shared rule (a regular file, never waiting on a FIFO;
// core/files/readable_file.h), reads it whole and runs LoadFirmwareBytes. A
// file larger than kMaxFirmwareFileSize is judged by its last 32 bytes alone
// (illegal, or too large to send) and never read. A file that cannot be
// opened or read, or is no regular file, ends as file_error with the reason.
FirmwareLoadResult ReadFirmwareFile(const std::string& path);

}  // namespace gimbal
