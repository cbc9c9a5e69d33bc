/*
 * Draws the table by remembering how many rows it printed and moving the cursor back up over them
 * before printing again. This holds only while each row takes one screen line and other output
 * calls Clear first.
 */
#include "apps/gimbalctl/status_table.h"

#include <algorithm>
#include <cstdio>

namespace gimbalctl {

void StatusTable::Clear() {
    // With no rows there is nothing to erase, and terminals take a count of 0 in the cursor-up
    // sequence as 1, which would wipe a line of other output.
    if (drawn_ == 0) return;
    // Up to the first row, then erase to the end of the screen.
    out_ << "\r\x1b[" << drawn_ << "A\x1b[J" << std::flush;
    drawn_ = 0;
}

// Doesn't note the time: the caller passes it to MarkDrawn, or Due keeps answering from the older
// drawing.
void StatusTable::Draw(const std::vector<RunRow>& rows) {
    std::size_t width = 4;
    for (const RunRow& row : rows) width = std::max(width, row.port.size());
    // The text is complete before Clear runs, so the table is gone from the screen only briefly.
    std::string text;
    for (const RunRow& row : rows) text += RowText(row, width) + "\n";
    Clear();
    out_ << text << std::flush;
    drawn_ = rows.size();
}

std::string StatusTable::RowText(const RunRow& row, std::size_t port_width) {
    char speed[32] = "";
    if (row.bytes_per_second >= 1024.0)
        std::snprintf(speed, sizeof speed, "%.1f KiB/s", row.bytes_per_second / 1024.0);
    else if (row.bytes_per_second > 0)
        std::snprintf(speed, sizeof speed, "%.0f B/s", row.bytes_per_second);
    char left[32] = "";
    if (row.seconds_left) {
        // Adding 0.5 rounds to the nearest second: 89.6 becomes 90 and prints "1:30 left". Hours
        // aren't split off, so 3600 prints "60:00 left".
        const long seconds = static_cast<long>(*row.seconds_left + 0.5);
        std::snprintf(left, sizeof left, "%ld:%02ld left", seconds / 60, seconds % 60);
    }
    const std::string board = row.board > 0 ? "ID" + std::to_string(row.board) : "-";
    char line[256];
    std::snprintf(line, sizeof line, "%-*s  %-13s %-3s %3d%%  %11s  %s",
                  static_cast<int>(port_width), row.port.c_str(), row.state.c_str(), board.c_str(),
                  row.percent, speed, left);
    std::string text = line;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace gimbalctl
