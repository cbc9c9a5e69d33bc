#pragma once
// The one way the tool opens a file that a user named for reading (a firmware
// file), on every front end: only a regular file opens. A FIFO would block the
// open or the read for ever, a device acts when it is opened, and a directory
// or a socket fails late and obscurely, so the path's type is judged before
// the open, and again on the open handle so a path swapped in between cannot
// slip through. The open itself never waits for a writer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gimbal {

// What `utf8_path` is when it exists and is no regular file, judged without
// opening it: "a FIFO", "a directory", "a socket", "a character device", ...
// Empty for a regular file, and for a path that does not exist (the open
// says so in the system's words).
std::string_view NonRegularFileType(const std::string& utf8_path);

class ReadableFile {
  public:
    ReadableFile() = default;
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // False with reason() when the path cannot be opened or is no regular
    // file: the system's words ("Is a directory"), or "Is a FIFO, not a
    // regular file" for the types the system has no words for.
    bool Open(const std::string& utf8_path);
    void Close();
    bool is_open() const { return handle_ != kNoHandle; }
    // The length when it was opened.
    std::uint64_t size() const { return size_; }
    // Fills `out` from `offset` on; false with reason() on an error or when
    // the file has become shorter since it was opened.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);
    // The system's words for the last failure.
    const std::string& reason() const { return reason_; }

  private:
    // A POSIX descriptor or a Windows handle; -1 is "none" for both.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::uint64_t size_ = 0;
    std::string reason_;
};

}  // namespace gimbal
