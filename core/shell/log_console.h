#pragma once
// The log console: the running commentary in the firmware page's log box.
// The box's text is the only store of the log; this keeps it and hands every
// change to the view.
#include <cstdarg>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "core/res/string_table.h"

namespace gimbal {

class View;

class LogConsole {
  public:
    static constexpr int kEntryLimit = 23;     // entries before the reset text returns
    static constexpr int kFormatBuffer = 260;  // a formatted entry holds 259 characters
    static constexpr int kResetTextId = 115;

    using Clock = std::function<std::time_t()>;

    LogConsole(View& view, const Language& language, Clock clock = {});

    // Appends `text` and "\r\n" as one entry; the 24th entry since the last
    // reset first replaces the whole text by string 115.
    void AppendLog(std::string_view text);
    // printf-style, cut to 259 characters.
    void AppendLogFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The local date and time as "%Y-%m-%d %H:%M:%S".
    void AppendTimeStamp();
    // Empties the box; the entry count is kept.
    void Clear();
    // Called with every entry appended, after the view has it.
    void SetEntryObserver(std::function<void(std::string_view)> observer) {
        observer_ = std::move(observer);
    }

    std::string_view LoadText(int id) const {
        return LoadString(id, language_);
    }
    const std::string& text() const {
        return text_;
    }
    int g_logLineCount = 0;  // entries since the last reset

  private:
    View& view_;
    const Language& language_;
    Clock clock_;
    std::function<void(std::string_view)> observer_;
    std::string text_;
};

}  // namespace gimbal
