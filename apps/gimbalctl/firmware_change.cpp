#include "apps/gimbalctl/firmware_change.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include "core/files/readable_file.h"
#include "core/files/utf8_path.h"

namespace gimbalctl {

namespace fs = std::filesystem;

FirmwareChangeCheck::FirmwareChangeCheck(std::string path,
                                         std::shared_ptr<const gimbal::LoadedFirmware> loaded)
    : path_(std::move(path)), loaded_(std::move(loaded)) {
    std::error_code ec;
    checked_time_ = fs::last_write_time(gimbal::PathFromUtf8(path_), ec);
}

bool FirmwareChangeCheck::ChangedFirstTime() {
    if (said_) return false;
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(gimbal::PathFromUtf8(path_), ec);
    const auto size = fs::file_size(gimbal::PathFromUtf8(path_), ec);
    // The same time and size: not read again (a station asks at every unit).
    if (!ec && time == checked_time_ && size == loaded_->bytes().size()) return false;
    checked_time_ = time;
    // Read again by the rule every front end opens a firmware file by: a FIFO
    // or a device put in its place is a change, never a wait. Only a file of
    // the loaded length can be the same, so nothing larger is read.
    const auto bytes = loaded_->bytes();
    gimbal::ReadableFile file;
    bool same = file.Open(path_) && file.size() == bytes.size();
    if (same) {
        std::vector<std::uint8_t> now(bytes.size());
        same =
            file.ReadAt(0, now) && std::equal(now.begin(), now.end(), bytes.begin(), bytes.end());
    }
    if (same) return false;
    said_ = true;
    return true;
}

}  // namespace gimbalctl
