#include "apps/gimbalctl/path_checks.h"

#include <filesystem>
#include <string_view>
#include <system_error>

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

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec) && !ec;
}

}  // namespace

std::string FirmwareFileRefusal(const std::string& path) {
    std::error_code ec;
    const fs::file_type type = fs::status(fs::path(path), ec).type();
    if (type == fs::file_type::fifo || type == fs::file_type::socket ||
        type == fs::file_type::directory)
        return path + " is " + std::string(TypeName(type)) + ", not a firmware file";
    return {};
}

std::string ReportFileRefusal(const std::string& report, const std::string& firmware,
                              const std::vector<std::string>& ports) {
    if (SameFile(report, firmware))
        return "the report " + report + " is the firmware file; give another path";
    for (const std::string& port : ports)
        if (SameFile(report, port)) return "the report " + report + " is a port";
    std::error_code ec;
    const fs::file_type type = fs::status(fs::path(report), ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular &&
        type != fs::file_type::none)
        return "the report " + report + " is " + std::string(TypeName(type)) +
               ", not a regular file";
    return {};
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    return ec ? path : absolute.lexically_normal().string();
}

}  // namespace gimbalctl
