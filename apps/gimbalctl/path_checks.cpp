/*
 * Decides from a path's file type and identity whether the tool may use it, and makes paths
 * absolute. The two refusal functions return a sentence for the user, or an empty string when they
 * have no objection. They look at the file system without opening the file, so the answer holds
 * only for the moment of the check.
 */
#include "apps/gimbalctl/path_checks.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/files/readable_file.h"
#include "core/files/utf8_path.h"

namespace gimbalctl {
namespace {

namespace fs = std::filesystem;

std::string_view TypeName(fs::file_type type) {
    switch (type) {
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        default:
            return "not a regular file";
    }
}

// Equal text matches even when nothing exists at the path. Otherwise the file system compares the
// files themselves, so a link and its target are the same file; an error, such as a missing file,
// counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return fs::equivalent(gimbal::PathFromUtf8(a), gimbal::PathFromUtf8(b), ec) && !ec;
}

}  // namespace

std::string FirmwareFileRefusal(const std::string& path) {
    // The rule every front end opens a firmware file by, said with the path.
    const std::string_view type = gimbal::NonRegularFileType(path);
    if (type.empty()) return {};
    return path + " is " + std::string(type) + ", not a firmware file";
}

// The identity checks come before the type check, so a port given as the report is called a port
// and not a character device.
std::string ReportFileRefusal(const std::string& report, const std::string& firmware,
                              const std::vector<std::string>& ports) {
    if (SameFile(report, firmware))
        return "the report " + report + " is the firmware file; give another path";
    for (const std::string& port : ports)
        if (SameFile(report, port)) return "the report " + report + " is a port";
    std::error_code ec;
    const fs::file_type type = fs::status(gimbal::PathFromUtf8(report), ec).type();
    // A report that does not exist yet is accepted. The type none means the status could not be
    // read, which is not refused here either.
    if (type != fs::file_type::not_found && type != fs::file_type::regular &&
        type != fs::file_type::none)
        return "the report " + report + " is " + std::string(TypeName(type)) +
               ", not a regular file";
    return {};
}

// The path need not exist. Normalising works on the text alone: from /home/u, "a/../b" becomes
// /home/u/b, without following a link at a.
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    // Through the system's form of the name, so a Chinese folder survives.
    const fs::path absolute = fs::absolute(gimbal::PathFromUtf8(path), ec);
    return ec ? path : gimbal::Utf8FromPath(absolute.lexically_normal());
}

}  // namespace gimbalctl
