#pragma once
// What a calibration page's status line shows for a text: the line is one
// line high, so a text's line breaks become a single blank between its
// pieces. Both windows render through this rule, so a reply reads the same
// in either.
#include <string>
#include <string_view>

namespace gimbal {

// `text` on one line: pieces between line breaks ("\r\n", "\r", "\n"), the
// empty ones dropped, joined by one blank unless a piece already ends or the
// next begins with a blank.
std::string StatusLineText(std::string_view text);

}  // namespace gimbal
