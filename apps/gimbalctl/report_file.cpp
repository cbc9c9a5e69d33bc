#include "apps/gimbalctl/report_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>

#include "core/files/utf8_path.h"
#else
#include <unistd.h>
#endif

namespace gimbalctl {
namespace {

#ifdef _WIN32
int OpenAppend(const char* path) {
    return _wopen(gimbal::PathFromUtf8(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}
long long WriteOnce(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
long long FileSize(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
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
#else
int OpenAppend(const char* path) {
    return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
}
long long WriteOnce(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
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
    const long long before = FileSize(fd_);
    errno = 0;
    const long long written = WriteOnce(fd_, text.data(), text.size());
    int error = errno;
    if (written == static_cast<long long>(text.size())) {
        if (Sync(fd_) == 0) return std::nullopt;
        error = errno;
    } else if (written >= 0) {
        // The disk filled up within the line: take the part back.
        if (before >= 0) CutBack(fd_, before);
        if (error == 0) error = ENOSPC;
    }
    any_failed_ = true;
    return "cannot write the report " + path_ + ": " + std::strerror(error);
}

}  // namespace gimbalctl
