#pragma once
// The log console: the running commentary in the firmware page's log box.
// The box's text is the only store of the log; this keeps it and hands every
// change to the view.
#include <string>
#include <string_view>

#include "core/res/string_table.h"

namespace gimbal {

class View;

class LogConsole {
  public:
    static constexpr int kEntryLimit = 23;  // entries before the reset text returns

    LogConsole(View& view, const Language& language) : view_(view), language_(language) {}

    // Appends `text` and a line end as one entry; the 24th entry since the last
    // reset first replaces the whole text by the reset text.
    void AppendLog(std::string_view text);
    // Empties the box; the entry count is kept.
    void Clear();

    const std::string& text() const { return text_; }
    // Entries since the last reset.
    int entry_count() const { return entry_count_; }

  private:
    View& view_;
    const Language& language_;
    std::string text_;
    int entry_count_ = 0;
};

}  // namespace gimbal
