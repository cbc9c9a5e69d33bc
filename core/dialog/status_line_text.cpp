/*
 * Folds a text into one line in a single pass: each run of non-break characters is copied, and the
 * run of breaks after it is skipped.
 */
#include "core/dialog/status_line_text.h"

namespace gimbal {
namespace {

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string StatusLineText(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && !IsBreak(text[end])) ++end;
        const std::string_view piece = text.substr(at, end - at);
        if (!piece.empty()) {
            // Leading breaks add no blank, since the line is still empty: "\na\r\n\r\nb" gives "a
            // b".
            if (!line.empty() && !IsBlank(line.back()) && !IsBlank(piece.front())) line += ' ';
            line += piece;
        }
        at = end;
        while (at < text.size() && IsBreak(text[at])) ++at;
    }
    return line;
}

}  // namespace gimbal
