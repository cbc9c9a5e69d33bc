#pragma once
// Port names. On Windows a port is COMn with n from 1 to 1024, and numbers
// from 10 on need the \\.\ device prefix; on Linux a port is a device path.
#include <optional>
#include <string>
#include <string_view>

namespace gimbal {

inline constexpr int kMinComPort = 1;
inline constexpr int kMaxComPort = 1024;

// "COM9" for 9, "\\.\COM10" for 10; nullopt outside 1 .. 1024.
std::optional<std::string> WindowsDeviceName(int port);

// The n of a list entry "COMn" (read as "COM%d" reads it); nullopt when the
// text does not start with COM and a number.
std::optional<int> ParseComPort(std::string_view text);

}  // namespace gimbal
