/*
 * Keeps the log box's text and hands the whole of it to the view on each change, starting over
 * after 23 entries.
 */
#include "core/dialog/log_console.h"

#include "core/dialog/view.h"

namespace gimbal {

void LogConsole::AppendLog(std::string_view text) {
    if (entry_count_ > kEntryLimit - 1) {
        entry_count_ = 0;
        text_ = LoadString(StringId::log_reset, language_);
    }
    text_.append(text);
    text_.push_back('\n');
    ++entry_count_;
    view_.ShowLog(text_, text);
}

void LogConsole::Clear() {
    text_.clear();
    view_.ShowLog(text_, {});
}

}  // namespace gimbal
