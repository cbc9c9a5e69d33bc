#pragma once
// The live table on a terminal: one row per port with its state, board,
// percentage, speed and time left, redrawn in place on standard error. Other
// output clears it first and redraws it after.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "apps/gimbalctl/port_run.h"

namespace gimbalctl {

class StatusTable {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRedrawEvery{250};

    explicit StatusTable(std::ostream& out) : out_(out) {}

    // Removes the rows drawn last (before other output).
    void Clear();
    // Draws `rows` in place of the last ones.
    void Draw(const std::vector<RunRow>& rows);
    // Draws again when the last drawing is older than kRedrawEvery.
    bool Due(Clock::time_point now) const { return now - last_draw_ >= kRedrawEvery; }
    void MarkDrawn(Clock::time_point now) { last_draw_ = now; }

    // One row's text, without the line end.
    static std::string RowText(const RunRow& row, std::size_t port_width);

  private:
    std::ostream& out_;
    std::size_t drawn_ = 0;
    Clock::time_point last_draw_{};
};

}  // namespace gimbalctl
