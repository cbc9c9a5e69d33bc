#include "apps/gimbal-tool-win/help_rtf.h"

#include <cstdio>
#include <cstring>

namespace gimbal::win {
namespace {

std::int32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    if (b.size() < at + 4) return 0;
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

}  // namespace

std::string RtfEscape(std::string_view utf8) {
    std::string out;
    char buf[24];
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t cp = byte;
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        if (extra) cp = byte & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (cp == '\n') {
            out += "\\par\n";
        } else if (cp == '\r') {
            continue;
        } else if (cp == '\\' || cp == '{' || cp == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else {
            // \uN takes a signed 16-bit number and one fallback character.
            auto unit = [&](std::uint32_t u) {
                std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(u)));
                out += buf;
            };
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

std::string BuildHelpRtf(std::string_view before, std::span<const std::uint8_t> dib,
                         std::string_view after, std::string_view font) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil ";
    rtf += RtfEscape(font);
    rtf += ";}}\\uc1\\f0\\fs18 ";
    rtf += RtfEscape(before);
    if (dib.size() >= 40) {
        // Width and height in pixels; at 96 pixels per inch a pixel is 15 twips.
        const std::int32_t width = Le32(dib, 4);
        std::int32_t height = Le32(dib, 8);
        if (height < 0) height = -height;
        char head[160];
        std::snprintf(head, sizeof head,
                      "{\\pict\\dibitmap0\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\n", width,
                      height, width * 15, height * 15);
        rtf += head;
        static constexpr char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < dib.size(); ++i) {
            rtf.push_back(kHex[dib[i] >> 4]);
            rtf.push_back(kHex[dib[i] & 0xF]);
            if (i % 64 == 63) rtf.push_back('\n');
        }
        rtf += "}";
    }
    rtf += RtfEscape(after);
    rtf += "}";
    return rtf;
}

}  // namespace gimbal::win
