#include "core/files/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <system_error>

#include "core/files/readable_file.h"
#include "core/files/utf8_path.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gimbal {

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path, std::uintmax_t max_bytes, std::string& bytes) {
    // The firmware files' open rule: a FIFO or a device is refused, never waited on.
    ReadableFile file;
    if (!file.Open(path)) return path + ": " + file.reason();
    if (file.size() > max_bytes)
        return path + ": " + std::to_string(file.size()) + " bytes, more than the " +
               std::to_string(max_bytes) + " such a file may have";
    bytes.resize(static_cast<std::size_t>(file.size()));
    const std::span<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    if (!file.ReadAt(0, out)) return path + ": " + file.reason();
    return {};
}

#ifdef _WIN32

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes, bool) {
    const fs::path target = PathFromUtf8(path);
    fs::path temp = target;
    temp += ".tmp-" + std::to_string(std::random_device{}());
    // Not "wbx": the older C runtime refuses it; the random name is new enough.
    std::FILE* file = _wfopen(temp.c_str(), L"wb");
    if (file == nullptr) return Utf8FromPath(temp) + ": " + std::generic_category().message(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
    const int error = errno;
    std::fclose(file);
    std::error_code ec;
    if (!written) {
        fs::remove(temp, ec);
        return Utf8FromPath(temp) + ": " + std::generic_category().message(error);
    }
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING underneath.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return path + ": " + ec.message();
    }
    return {};
}

#else

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  bool private_file) {
    const fs::path target = fs::path(path);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string temp;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(random());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    private_file ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return temp + ": " + std::generic_category().message(errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // On the disk before the name points at it: a crash then leaves the old
    // file or the whole new one, not an empty one.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return path + ": " + std::generic_category().message(error);
    }
    // The rename itself is kept by syncing the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

#endif

}  // namespace gimbal
