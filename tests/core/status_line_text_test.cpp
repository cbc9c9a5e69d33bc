// A status line shows its text on one line; both windows render through the
// one rule, so the version reply reads the same in either, in both languages.
#include "core/dialog/status_line_text.h"

#include <gtest/gtest.h>

namespace gimbal {
namespace {

TEST(StatusLineText, BreaksBecomeOneBlankBetweenPieces) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case kCases[] = {
        {"Save All success", "Save All success"},
        {"a\nb", "a b"},
        {"a \r\nb", "a b"},
        {"a\r\n b", "a b"},
        {"\r\na\r\n", "a"},
        {"\r\n\n", ""},
        {"", ""},
        {"a\rb", "a b"},
        {"a\r\n\r\nb", "a b"},
        {"\r\nHardware Ver.:1.005   \r\nFirmware Ver.:2.020",
         "Hardware Ver.:1.005   Firmware Ver.:2.020"},
        // The Chinese text has no blank before its break: the pieces must not run together.
        {"\r\n硬件版本：1.005\r\n软件版本：2.020", "硬件版本：1.005 软件版本：2.020"},
    };
    for (const Case& c : kCases) EXPECT_EQ(StatusLineText(c.text), c.line) << c.text;
}

}  // namespace
}  // namespace gimbal
