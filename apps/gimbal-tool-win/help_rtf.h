#pragma once
// The help panel's content as one rich-text stream: string 167, the picture,
// string 168. The picture goes in as a device-independent bitmap inside the
// stream, which the rich edit control turns into its own picture object; the
// program itself needs no object embedding for it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gimbal::win {

// `dib` is a packed device-independent bitmap (header, then pixels), as a
// BITMAP resource holds it; empty leaves the picture out. `font` names the
// face the text is set in.
std::string BuildHelpRtf(std::string_view before, std::span<const std::uint8_t> dib,
                         std::string_view after, std::string_view font);

// Text as rich-text source: line feeds become paragraph marks, characters
// outside ASCII become Unicode escapes.
std::string RtfEscape(std::string_view utf8);

}  // namespace gimbal::win
