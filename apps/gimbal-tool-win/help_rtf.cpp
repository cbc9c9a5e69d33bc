/*
 * Turns UTF-8 text and an optional picture into one RTF string. BuildHelpRtf writes the header,
 * the first text, the picture as hex digits and the second text inside a single outer group. The
 * texts and the font name pass through RtfEscape, so their braces and backslashes are not read as
 * RTF syntax.
 */
#include "apps/gimbal-tool-win/help_rtf.h"

#include <cstdio>
#include <cstring>

namespace gimbal::win {

std::string RtfEscape(std::string_view utf8) {
    std::string out;
    char buf[24];
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t cp = byte;
        // The lead byte gives the number of continuation bytes, and the mask keeps its payload: E4
        // B8 AD has extra 2, mask 0x0F, and yields 0x4E2D.
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        if (extra) cp = byte & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (cp == '\n') {
            out += "\\par\n";
        } else if (cp == '\r') {
            // Dropped, so that CR LF gives one paragraph mark.
            continue;
        } else if (cp == '\\' || cp == '{' || cp == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else {
            // \uN takes a signed 16-bit number and one fallback character.
            auto unit = [&](std::uint32_t u) {
                std::snprintf(buf, sizeof buf, "\\u%d?",
                              static_cast<int>(static_cast<std::int16_t>(u)));
                out += buf;
            };
            // Above 16 bits a surrogate pair is written: 0x1F600 becomes 0xD83D and 0xDE00,
            // printed as -10179 and -8704.
            if (cp >= 0x10000) {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
        }
    }
    return out;
}

std::string BuildHelpRtf(std::string_view before, const RtfPicture& picture, std::string_view after,
                         std::string_view font) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil ";
    rtf += RtfEscape(font);
    rtf += ";}}\\uc1\\f0\\fs18 ";
    rtf += RtfEscape(before);
    if (!picture.emf.empty()) {
        // At 96 pixels per inch a pixel is 15 twips.
        char head[160];
        std::snprintf(head, sizeof head,
                      "{\\pict\\emfblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\n", picture.width,
                      picture.height, picture.width * 15, picture.height * 15);
        rtf += head;
        static constexpr char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < picture.emf.size(); ++i) {
            rtf.push_back(kHex[picture.emf[i] >> 4]);
            rtf.push_back(kHex[picture.emf[i] & 0xF]);
            // A break after every 64 bytes, or 128 digits; RTF readers ignore it inside picture
            // data.
            if (i % 64 == 63) rtf.push_back('\n');
        }
        rtf += "}";
    }
    rtf += RtfEscape(after);
    rtf += "}";
    return rtf;
}

}  // namespace gimbal::win
