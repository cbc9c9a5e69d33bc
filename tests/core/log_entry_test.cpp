// A log entry's text as the device layer words it: the formatted entry's
// limit and the time stamp.
#include "core/device/log_entry.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/utc_time_zone.h"

namespace gimbal {
namespace {

TEST(LogEntry, FormattedEntryIsCutAt259Characters) {
    const std::string long_text(300, 'x');
    // The first check cuts 300 characters to 259; the second passes exactly 259 and loses none, so
    // the limit itself still fits.
    EXPECT_EQ(FormatLogText("%s", long_text.c_str()), long_text.substr(0, 259));
    EXPECT_EQ(FormatLogText("%s", long_text.substr(0, 259).c_str()), long_text.substr(0, 259));
    // Both numbers are printed with three decimals, so -0.5 becomes -0.500. The three spaces after
    // 1.005 are part of the expected text.
    const LogEntry versions{
        .string_id = StringId::versions, .first = 1.005, .second = -0.5, .formatted = true};
    EXPECT_EQ(LogEntryText(versions, Language::English),
              "\nHardware Ver.:1.005   \nFirmware Ver.:-0.500");
}

TEST(LogEntry, TimeStampIsLocalDateAndTime) {
    // The stamp is in local time, so the zone has to be fixed before the first entry is worded, or
    // the result would depend on the machine.
    testing::UseUtcTimeZone();
    std::vector<std::string> stamps;
    // The first time needs zero padding in month, day, hour, minute and second; the second is the
    // last second of a year.
    for (const std::time_t now : {std::time_t{1462093387}, std::time_t{1704067199}})
        stamps.push_back(
            LogEntryText({.string_id = LogEntry::kTimeStamp, .time = now}, Language::English));
    // 2016-05-01 09:03:07 and 2023-12-31 23:59:59 UTC.
    EXPECT_EQ(stamps, (std::vector<std::string>{"2016-05-01 09:03:07", "2023-12-31 23:59:59"}));
}

}  // namespace
}  // namespace gimbal
