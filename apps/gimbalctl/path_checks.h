#pragma once
// Paths the user names that the tool must refuse before it touches them: a
// FIFO would block the open or the read for ever, a directory or a socket
// fails late and obscurely, and a report written over the firmware file
// destroys it.
#include <string>
#include <vector>

namespace gimbalctl {

// Why `path` cannot be a firmware file, decided without opening it ("PATH is
// a FIFO, not a firmware file"); empty when it may be read (a missing file is
// left to the loader, which says so as the window does).
std::string FirmwareFileRefusal(const std::string& path);

// Why `report` cannot be the report file: it is the firmware file (the same
// file under any name), one of `ports`, or exists and is not a regular file.
// Empty when it may be appended to.
std::string ReportFileRefusal(const std::string& report, const std::string& firmware,
                              const std::vector<std::string>& ports);

// `path` made absolute against the working directory (as typed when it
// cannot be).
std::string AbsolutePath(const std::string& path);

}  // namespace gimbalctl
