#pragma once
// The help panel's content as one rich-text stream: StringId::joystick_help,
// the picture, StringId::joystick_help_save. The picture goes in as an
// enhanced metafile inside the stream, which the rich edit control turns
// into its own picture object; the program itself needs no object embedding
// for it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gimbal::win {

struct RtfPicture {
    std::span<const std::uint8_t> emf;  // an enhanced metafile's bytes; empty: no picture
    int width = 0;                      // its size in pixels
    int height = 0;
};

// `font` names the face the text is set in.
std::string BuildHelpRtf(std::string_view before, const RtfPicture& picture, std::string_view after,
                         std::string_view font);

// Text as rich-text source: line feeds become paragraph marks, characters
// outside ASCII become Unicode escapes.
std::string RtfEscape(std::string_view utf8);

}  // namespace gimbal::win
