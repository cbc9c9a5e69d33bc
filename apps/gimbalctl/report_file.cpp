#include "apps/gimbalctl/report_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "core/files/utf8_path.h"
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace gimbalctl {
namespace {

#ifdef _WIN32
int OpenAppend(const char* path) {
    return _wopen(gimbal::PathFromUtf8(path).c_str(),
                  _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
long long WriteOnce(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
long long Position(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}
long long FileSize(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 ? info.st_size : -1;
}
void CutBack(int fd, long long size) {
    _chsize_s(fd, size);
}
int Sync(int fd) {
    return _commit(fd);
}
void Close(int fd) {
    _close(fd);
}
// The whole file, for one line's write and its cut-back.
bool Lock(int fd) {
    OVERLAPPED at{};
    return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK, 0,
                      MAXDWORD, MAXDWORD, &at) != 0;
}
void Unlock(int fd) {
    OVERLAPPED at{};
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), 0, MAXDWORD, MAXDWORD, &at);
}
#else
int OpenAppend(const char* path) {
    return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
}
long long WriteOnce(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
long long Position(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}
long long FileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}
void CutBack(int fd, long long size) {
    [[maybe_unused]] const int cut = ::ftruncate(fd, size);
}
int Sync(int fd) {
    return ::fsync(fd);
}
void Close(int fd) {
    ::close(fd);
}
bool Lock(int fd) {
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}
void Unlock(int fd) {
    ::flock(fd, LOCK_UN);
}
#endif

}  // namespace

std::unique_ptr<ReportFile> ReportFile::Open(const std::string& path, std::string* reason) {
    const int fd = OpenAppend(path.c_str());
    if (fd < 0) {
        *reason = "cannot open the report " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<ReportFile>(fd, path);
}

ReportFile::ReportFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

ReportFile::~ReportFile() {
    if (fd_ >= 0) Close(fd_);
}

std::optional<std::string> ReportFile::Append(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    // Another station may append to the same report: the lock keeps its line
    // from landing after a part of ours that is then cut back. Without the
    // lock (a file system that has none) the one write still never splits
    // another writer's line.
    const bool locked = Lock(fd_);
    errno = 0;
    const long long written = WriteOnce(fd_, text.data(), text.size());
    int error = errno;
    if (written >= 0 && written < static_cast<long long>(text.size())) {
        // The disk filled up within the line: take back the bytes this write
        // put there, and only while nothing follows them.
        const long long end = Position(fd_);
        if (end >= written && FileSize(fd_) == end) CutBack(fd_, end - written);
        if (error == 0) error = ENOSPC;
    }
    if (locked) Unlock(fd_);
    if (written == static_cast<long long>(text.size())) {
        if (Sync(fd_) == 0) return std::nullopt;
        error = errno;
    }
    any_failed_ = true;
    return "cannot write the report " + path_ + ": " + std::strerror(error);
}

}  // namespace gimbalctl
