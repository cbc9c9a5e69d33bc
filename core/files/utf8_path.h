#pragma once
// Paths travel through the tool as UTF-8 text (the window's file dialog, the
// command line, the log); the system takes them in its own form, UTF-16 on
// Windows. Every file opened by a user's path goes through this, so that a
// folder named 固件 opens on every system: a std::filesystem::path made here
// opens with the wide calls on Windows (fstreams use _wfopen for it).
#include <filesystem>
#include <string>
#include <string_view>

namespace gimbal {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace gimbal
