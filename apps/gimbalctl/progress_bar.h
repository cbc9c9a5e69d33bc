#pragma once
// The firmware page's progress bar on a terminal: one line on standard
// error, redrawn in place, with the percentage, the rate and the time left.
// Log lines printed meanwhile clear it first and redraw it after.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace gimbalctl {

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;

    // `bytes_at_full`: the image bytes a full bar stands for (the rate is
    // worked out from it).
    ProgressBar(std::ostream& out, std::uint64_t bytes_at_full);

    // The bar's range and position as the core sets them.
    void Update(int lower, int upper, int pos, Clock::time_point now = Clock::now());
    // Removes the bar from its line (before other output).
    void Clear();
    // Draws it again (after other output).
    void Redraw(Clock::time_point now = Clock::now());
    // The text of the line, without the carriage return.
    std::string Line(Clock::time_point now) const;

  private:
    std::ostream& out_;
    std::uint64_t bytes_at_full_;
    Clock::time_point start_;
    Clock::time_point last_draw_{};
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    bool shown_ = false;
};

}  // namespace gimbalctl
