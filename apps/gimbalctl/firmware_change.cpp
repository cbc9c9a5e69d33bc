#include "apps/gimbalctl/firmware_change.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace gimbalctl {

namespace fs = std::filesystem;

FirmwareChangeCheck::FirmwareChangeCheck(std::string path,
                                         std::shared_ptr<const gimbal::LoadedFirmware> loaded)
    : path_(std::move(path)), loaded_(std::move(loaded)) {
    std::error_code ec;
    checked_time_ = fs::last_write_time(fs::path(path_), ec);
}

bool FirmwareChangeCheck::ChangedFirstTime() {
    if (said_) return false;
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(fs::path(path_), ec);
    const auto size = fs::file_size(fs::path(path_), ec);
    // The same time and size: not read again (a station asks at every unit).
    if (!ec && time == checked_time_ && size == loaded_->bytes().size()) return false;
    checked_time_ = time;
    std::ifstream in(fs::path(path_), std::ios::binary);
    const std::vector<std::uint8_t> now((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    const auto bytes = loaded_->bytes();
    if (in.is_open() && !in.bad() && std::equal(now.begin(), now.end(), bytes.begin(), bytes.end()))
        return false;
    said_ = true;
    return true;
}

}  // namespace gimbalctl
