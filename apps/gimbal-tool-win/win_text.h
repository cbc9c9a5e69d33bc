#pragma once
// The core speaks UTF-8; the window speaks UTF-16.
#include <string>
#include <string_view>

namespace gimbal::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace gimbal::win
