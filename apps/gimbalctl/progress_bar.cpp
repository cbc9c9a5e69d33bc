/*
 * Turns a position within a range into one terminal line and rewrites that line in place. Update
 * stores the newest range and position and, while the bar is on screen, lets a change through at
 * most every 100 ms; Redraw draws whenever it is called. Line works out the rate and the time left
 * from the share done and the time since construction. Clear and Redraw keep shown_ in step with
 * what the terminal shows.
 */
#include "apps/gimbalctl/progress_bar.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace gimbalctl {
namespace {

constexpr std::size_t kWidth = 30;
// Redraws closer together than this only cost terminal time.
constexpr std::chrono::milliseconds kRedrawEvery{100};

std::string Rate(double bytes_per_second) {
    char text[32];
    if (bytes_per_second >= 1024.0)
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytes_per_second / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytes_per_second);
    return text;
}

std::string Duration(double seconds) {
    // Rounds to the nearest second: 59.6 becomes 60 and prints as 1:00.
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::uint64_t bytes_at_full)
    : out_(out), bytes_at_full_(bytes_at_full), start_(Clock::now()) {}

void ProgressBar::Update(int lower, int upper, int pos, Clock::time_point now) {
    const bool changed = lower != lower_ || upper != upper_ || pos != pos_;
    lower_ = lower;
    upper_ = upper;
    pos_ = pos;
    // A hidden bar is drawn at once; a change that comes too soon is only stored and shows with
    // the next redraw.
    if (changed && (now - last_draw_ >= kRedrawEvery || !shown_)) Redraw(now);
}

void ProgressBar::Clear() {
    if (!shown_) return;
    out_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

void ProgressBar::Redraw(Clock::time_point now) {
    // The erase follows the text, so a shorter line leaves no tail of the longer one before it.
    out_ << "\r" << Line(now) << "\x1b[K" << std::flush;
    shown_ = true;
    last_draw_ = now;
}

std::string ProgressBar::Line(Clock::time_point now) const {
    const int span = upper_ - lower_;
    // The three-image bar may be set past its end: it then stays full.
    const double fraction = span > 0 ? std::clamp(double(pos_ - lower_) / span, 0.0, 1.0) : 0.0;
    // Rounds down: position 50 in 0 to 100 fills 15 of the 30 cells, and the last cell fills only
    // at the end.
    const auto filled = static_cast<std::size_t>(fraction * kWidth);
    std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "]";
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100.0));
    line += percent;

    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Keeps both divisions below off zero. The time left assumes the average speed so far: a
    // quarter done in 20 s gives 20 * 0.75 / 0.25 = 60 s, shown as 1:00.
    if (fraction > 0.0 && elapsed > 0.0) {
        line += "  " + Rate(fraction * static_cast<double>(bytes_at_full_) / elapsed);
        line += "  " + Duration(elapsed * (1.0 - fraction) / fraction) + " left";
    } else {
        line += "  waiting for the gimbal";
    }
    return line;
}

}  // namespace gimbalctl
