#pragma once
// The report file on disk. A line goes out in one write call and is synced
// before the call returns, so a reader following the file, or a machine that
// loses power, never sees half a line; a write that fails leaves nothing
// behind and the next line is tried afresh. Several processes may append to
// one report: a line's write and its cut-back hold a lock on the file, and a
// cut-back only ever takes this write's own bytes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gimbalctl {

class ReportFile {
  public:
    // Opens `path` for appending, creating it; null with the reason when it cannot.
    static std::unique_ptr<ReportFile> Open(const std::string& path, std::string* reason);
    // Takes over an open descriptor (tests give one that always fails).
    ReportFile(int fd, std::string path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Appends `line` and a line end. On failure returns "cannot write the
    // report PATH: REASON" and leaves the file as it was.
    std::optional<std::string> Append(std::string_view line);
    const std::string& path() const { return path_; }
    // Some line could not be written.
    bool any_failed() const { return any_failed_; }

  private:
    int fd_;
    bool any_failed_ = false;
    std::string path_;
};

}  // namespace gimbalctl
