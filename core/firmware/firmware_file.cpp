// Reading a firmware file from disk; the loader proper works on bytes. The
// file opens through the rule every front end shares (a regular file only),
// and a file larger than any firmware is judged by its trailer alone, so a
// huge file costs a few bytes of memory and no time.
#include <exception>
#include <string>
#include <vector>

#include "core/files/readable_file.h"
#include "core/firmware/firmware_loader.h"

namespace gimbal {
namespace {

FirmwareLoadResult FileError(std::string reason) {
    FirmwareLoadResult result;
    result.outcome = LoadOutcome::file_error;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

FirmwareLoadResult ReadFirmwareFile(const std::string& path) {
    ReadableFile file;
    if (!file.Open(path)) return FileError(file.reason());
    const std::uint64_t length = file.size();
    if (length > kMaxFirmwareFileSize) {
        std::uint8_t tail[kLongestTrailer] = {};
        const std::span<std::uint8_t> last(tail, kLongestTrailer);
        if (!file.ReadAt(length - kLongestTrailer, last)) return FileError(file.reason());
        return LoadResultFor(LoadedFirmware::FromTrailer(path, length, last));
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::exception& e) {
        return FileError(e.what());
    }
    if (!file.ReadAt(0, bytes)) return FileError(file.reason());
    return LoadFirmwareBytes(path, std::move(bytes));
}

}  // namespace gimbal
