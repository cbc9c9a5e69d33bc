/*
 * Opens, measures and reads a regular file through a POSIX descriptor. Open judges the path, opens
 * it and judges the descriptor; only then does it store the descriptor and length that ReadAt and
 * Close work with. A failure in Open or ReadAt returns false and leaves its text in reason_.
 */
#include <cerrno>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_type_name.h"
#include "core/files/readable_file.h"

namespace gimbal {
namespace {

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

std::string Refusal(mode_t mode) {
    if (S_ISDIR(mode)) return SystemText(EISDIR);
    return "Is " + std::string(FileTypeName(mode)) + ", not a regular file";
}

}  // namespace

std::string_view NonRegularFileType(const std::string& utf8_path) {
    struct stat info {};
    // A stat that fails for whatever cause also gives the empty answer, so empty does not prove
    // that the file can be opened.
    if (::stat(utf8_path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return FileTypeName(info.st_mode);
}

ReadableFile::~ReadableFile() {
    Close();
}

void ReadableFile::Close() {
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
    size_ = 0;
}

bool ReadableFile::Open(const std::string& utf8_path) {
    // Drops a file opened earlier, so a failed Open leaves the object closed.
    Close();
    // A device is never opened: opening one already acts on it.
    struct stat named {};
    if (::stat(utf8_path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        reason_ = Refusal(named.st_mode);
        return false;
    }
    // O_NONBLOCK: a FIFO put in the file's place since the look above opens
    // at once instead of waiting for a writer, and is refused below.
    const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason_ = SystemText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Taken before close, which may change errno.
        reason_ = SystemText(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason_ = Refusal(info.st_mode);
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ReadableFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!is_open()) {
        reason_ = SystemText(EBADF);
        return false;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        // pread may return fewer bytes than asked: if 60 of 100 arrive, the next turn asks for 40
        // at offset + 60.
        const ssize_t got = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason_ = SystemText(errno);
            return false;
        }
        // Zero here means end of file with `out` still unfilled; an empty `out` never enters the
        // loop and succeeds.
        if (got == 0) {
            reason_ = "the file became shorter while it was read";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace gimbal
