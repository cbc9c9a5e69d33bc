// The log console's rules: the 23-entry reset, in the window as at start-up.
#include "core/dialog/log_console.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/res/string_table.h"
#include "tests/support/presenter_bench.h"
#include "tests/support/recording_view.h"
#include "tests/support/utc_time_zone.h"

namespace gimbal {
namespace {

using testing::PresenterBench;
using testing::RecordingView;

// The reset text (checked to the character with the string table).
std::string ResetText(Language language) {
    return std::string(LoadString(StringId::log_reset, language));
}

// Members are built in declaration order, so view and language exist before log is constructed
// from them. The console reads language when it writes the reset text: the first test changes this
// field and expects the next reset in Chinese.
class Log : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::UseUtcTimeZone(); }
    Language language = Language::English;
    RecordingView view;
    LogConsole log{view, language};
};

TEST_F(Log, TwentyFourthEntryStartsOverFromTheResetText) {
    for (int i = 1; i <= 23; ++i) log.AppendLog("entry " + std::to_string(i));
    EXPECT_EQ(log.entry_count(), 23);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text still begins with entry 1 and no reset text has been put before it.
    EXPECT_EQ(log.text().rfind("entry 1\n", 0), 0u) << "23 entries fit";

    log.AppendLog("entry 24");
    EXPECT_EQ(log.text(), ResetText(Language::English) + "entry 24\n");
    EXPECT_EQ(log.entry_count(), 1);
    EXPECT_EQ(view.log_text, log.text()) << "the box shows the whole text";

    language = Language::Chinese;
    // Entry 24 left the count at 1. The passes for i = 2 to 23 raise it to 23, and the one for i =
    // 24 finds the log full and resets it, so a single x follows the reset text.
    for (int i = 2; i <= 24; ++i) log.AppendLog("x");
    EXPECT_EQ(log.text(), ResetText(Language::Chinese) + "x\n")
        << "the reset text follows the language";
}

TEST_F(Log, MultiLineAndEmptyTextsAreOneEntryEach) {
    log.AppendLog(LoadString(StringId::illegal_file, Language::English));
    log.AppendLog("");
    // Each entry gets one newline after it. The line break that opens the illegal-file text
    // belongs to the entry and is not counted, and the empty entry adds just its newline.
    EXPECT_EQ(log.text(), "\nError : Illegal file！Please check again!\n\n");
    EXPECT_EQ(log.entry_count(), 2);
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{"\nError : Illegal file！Please check again!", ""}));
}

TEST_F(Log, ClearEmptiesTheBoxButKeepsTheCount) {
    for (int i = 0; i < 22; ++i) log.AppendLog("a");
    log.Clear();
    EXPECT_EQ(view.log_text, "");
    // This is entry 23 by the kept count, so it still fits; the next one is the 24th and resets a
    // box that shows one entry.
    log.AppendLog("b");
    EXPECT_EQ(log.text(), "b\n");
    log.AppendLog("c");
    EXPECT_EQ(log.text(), ResetText(Language::English) + "c\n")
        << "the reset comes after fewer visible entries";
}

// The window starts with three instruction lines, so the 21st entry after
// them brings the reset text back; a language switch empties the box only.
TEST(LogInWindow, StartUpLinesCountTowardTheReset) {
    PresenterBench bench;
    bench.core->InitMainWindow();
    EXPECT_EQ(bench.view.log_text,
              "1.Pleas select the serial port\n2.Select the firmware file\n3.Please click the "
              "\"download\" button\n");
    // 3 start-up lines + 20 entries = 23, the most that fit.
    for (int i = 0; i < 20; ++i) bench.core->log().AppendLog("a");
    bench.core->SetLanguage(LANG_CHINESE);
    EXPECT_EQ(bench.view.log_text, "");
    bench.core->log().AppendLog(bench.core->LoadText(StringId::upgrade_complete));
    EXPECT_EQ(bench.view.log_text, ResetText(Language::Chinese) + "-----固件升级完成-----\n");
}

}  // namespace
}  // namespace gimbal
