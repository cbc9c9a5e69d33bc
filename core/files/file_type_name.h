#pragma once
// The kind of a file system object as a refusal names it ("a FIFO"), from
// the st_mode of stat(2). POSIX only.
#include <string_view>

#include <sys/stat.h>

namespace gimbal {

constexpr std::string_view FileTypeName(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

}  // namespace gimbal
