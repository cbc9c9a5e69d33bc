#pragma once
// A log entry as the device layer tells it: a string id with its arguments,
// or a time stamp. The layers above put it into words in their language.
#include <ctime>
#include <string>

#include "core/res/string_table.h"

namespace gimbal {

struct LogEntry {
    // A string of the table; kTimeStamp for the local date and time of `time`.
    StringId string_id = StringId::none;
    // The two numbers of a formatted string (the version line), in order.
    double first = 0;
    double second = 0;
    bool formatted = false;
    std::time_t time = 0;

    static constexpr StringId kTimeStamp = StringId::none;
};

// printf-style, cut to 259 characters as the log's entries are.
std::string FormatLogText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The entry's text without line end: the string, the formatted string cut to
// 259 characters, or the time as "%Y-%m-%d %H:%M:%S".
std::string LogEntryText(const LogEntry& entry, Language language);

}  // namespace gimbal
