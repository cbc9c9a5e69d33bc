#include "core/device/log_entry.h"

#include <cstdarg>
#include <cstdio>

namespace gimbal {
namespace {

constexpr int kFormatBuffer = 260;  // a formatted entry holds 259 characters

std::string TimeStamp(std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    char stamp[25];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return stamp;
}

}  // namespace

std::string FormatLogText(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string LogEntryText(const LogEntry& entry, Language language) {
    if (entry.string_id == LogEntry::kTimeStamp) return TimeStamp(entry.time);
    const std::string_view text = LoadString(entry.string_id, language);
    if (!entry.formatted) return std::string(text);
    // The table's strings are terminated literals, so the view is a C string.
    return FormatLogText(text.data(), entry.first, entry.second);
}

}  // namespace gimbal
