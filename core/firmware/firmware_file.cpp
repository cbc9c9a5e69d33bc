// Reading a firmware file from disk; the loader proper works on bytes.
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/files/utf8_path.h"
#include "core/firmware/firmware_loader.h"

namespace gimbal {
namespace {

// The trailer's offsets are 32-bit numbers; no firmware comes near that.
constexpr std::streamoff kMaxFileLength = 0xFFFFFFFF;

}  // namespace

FirmwareLoadResult ReadFirmwareFile(const std::string& path) {
    std::vector<std::uint8_t> image;
    std::error_code kind_error;
    const std::filesystem::path system_path = PathFromUtf8(path);
    // A directory opens and seeks like a file of absurd length here.
    const bool directory = std::filesystem::is_directory(system_path, kind_error);
    errno = directory ? EISDIR : 0;
    std::ifstream file;
    if (!directory) file.open(system_path, std::ios::binary);
    bool ok = file.is_open() && file.seekg(0, std::ios::end).good();
    const std::streamoff length = ok ? static_cast<std::streamoff>(file.tellg()) : -1;
    ok = ok && length >= 0 && file.seekg(0, std::ios::beg).good();
    if (ok && length > kMaxFileLength) {
        ok = false;
        errno = EFBIG;
    }
    if (ok) {
        try {
            image.resize(static_cast<std::size_t>(length));
        } catch (const std::exception&) {
            ok = false;
            errno = ENOMEM;
        }
    }
    if (ok && length > 0)
        ok = file.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(length))
                 .good();
    if (!ok) {
        const int error = errno;
        FirmwareLoadResult result;
        result.outcome = LoadOutcome::file_error;
        result.reason = error != 0 ? std::generic_category().message(error) : std::string();
        return result;
    }
    return LoadFirmwareBytes(path, std::move(image));
}

}  // namespace gimbal
