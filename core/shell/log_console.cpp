/*
 * Builds the log as one string and hands the view both the whole text and the new entry. Formatted
 * lines and time stamps go through AppendLog, so they count towards the reset and reach the
 * observer too.
 */
#include "core/shell/log_console.h"

#include <cstdio>

#include "core/shell/view.h"

namespace gimbal {

LogConsole::LogConsole(View& view, const Language& language, Clock clock)
    : view_(view), language_(language), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

void LogConsole::AppendLog(std::string_view text) {
    if (g_logLineCount > kEntryLimit - 1) {
        g_logLineCount = 0;
        text_ = LoadText(kResetTextId);
    }
    text_.append(text);
    text_.append("\r\n");
    ++g_logLineCount;
    view_.ShowLog(text_, text);
    if (observer_) observer_(text);
}

void LogConsole::AppendLogFormat(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    AppendLog(buffer);
}

void LogConsole::AppendTimeStamp() {
    const std::time_t now = clock_();
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[25];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    AppendLog(stamp);
}

// Since g_logLineCount stays, a Clear after 20 entries still lets the fourth new entry bring the
// reset text back.
void LogConsole::Clear() {
    text_.clear();
    view_.ShowLog(text_, {});
}

}  // namespace gimbal
