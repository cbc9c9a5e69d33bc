// The log console's rules (the 23-entry reset), the entries' texts (the
// formatted entry's limit, the time stamp) and the string table behind
// LoadText in both languages.
#include "core/dialog/log_console.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/device/log_entry.h"
#include "core/res/string_table.h"
#include "tests/support/presenter_bench.h"
#include "tests/support/recording_view.h"
#include "tests/support/utc_time_zone.h"

namespace gimbal {
namespace {

using testing::PresenterBench;
using testing::RecordingView;

constexpr const char* kResetEnglish =
    "1.Pleas select the serial port\n2.Select the firmware file\n3.Please click the "
    "\"download\" button.\n";
constexpr const char* kResetChinese = "1、请先选择串口\n2、打开固件文件\n3、点击下载固件\n";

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
    EXPECT_EQ(log.text().rfind("entry 1\n", 0), 0u) << "23 entries fit";

    log.AppendLog("entry 24");
    EXPECT_EQ(log.text(), std::string(kResetEnglish) + "entry 24\n");
    EXPECT_EQ(log.entry_count(), 1);
    EXPECT_EQ(view.log_text, log.text()) << "the box shows the whole text";

    language = Language::Chinese;
    for (int i = 2; i <= 24; ++i) log.AppendLog("x");
    EXPECT_EQ(log.text(), std::string(kResetChinese) + "x\n")
        << "the reset text follows the language";
}

TEST_F(Log, MultiLineAndEmptyTextsAreOneEntryEach) {
    log.AppendLog(LoadString(StringId::illegal_file, Language::English));
    log.AppendLog("");
    EXPECT_EQ(log.text(), "\nError : Illegal file！Please check again!\n\n");
    EXPECT_EQ(log.entry_count(), 2);
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{"\nError : Illegal file！Please check again!", ""}));
}

TEST_F(Log, ClearEmptiesTheBoxButKeepsTheCount) {
    for (int i = 0; i < 22; ++i) log.AppendLog("a");
    log.Clear();
    EXPECT_EQ(view.log_text, "");
    log.AppendLog("b");
    EXPECT_EQ(log.text(), "b\n");
    log.AppendLog("c");
    EXPECT_EQ(log.text(), std::string(kResetEnglish) + "c\n")
        << "the reset comes after fewer visible entries";
}

TEST(LogEntry, FormattedEntryIsCutAt259Characters) {
    const std::string long_text(300, 'x');
    EXPECT_EQ(FormatLogText("%s", long_text.c_str()), long_text.substr(0, 259));
    EXPECT_EQ(FormatLogText("%s", long_text.substr(0, 259).c_str()), long_text.substr(0, 259));
    const LogEntry versions{
        .string_id = StringId::versions, .first = 1.005, .second = -0.5, .formatted = true};
    EXPECT_EQ(LogEntryText(versions, Language::English),
              "\nHardware Ver.:1.005   \nFirmware Ver.:-0.500");
}

TEST(LogEntry, TimeStampIsLocalDateAndTime) {
    testing::UseUtcTimeZone();
    std::vector<std::string> stamps;
    for (const std::time_t now : {std::time_t{1462093387}, std::time_t{1704067199}})
        stamps.push_back(
            LogEntryText({.string_id = LogEntry::kTimeStamp, .time = now}, Language::English));
    // 2016-05-01 09:03:07 and 2023-12-31 23:59:59 UTC.
    EXPECT_EQ(stamps, (std::vector<std::string>{"2016-05-01 09:03:07", "2023-12-31 23:59:59"}));
}

// The window starts with three instruction lines, so the 21st entry after
// them brings the reset text back; a language switch empties the box only.
TEST(LogInWindow, StartUpLinesCountTowardTheReset) {
    PresenterBench bench;
    bench.core->InitMainWindow();
    EXPECT_EQ(bench.view.log_text,
              "1.Pleas select the serial port\n2.Select the firmware file\n3.Please click the "
              "\"download\" button\n");
    for (int i = 0; i < 20; ++i) bench.core->log().AppendLog("a");
    bench.core->SetLanguage(LANG_CHINESE);
    EXPECT_EQ(bench.view.log_text, "");
    bench.core->log().AppendLog(bench.core->LoadText(StringId::upgrade_complete));
    EXPECT_EQ(bench.view.log_text, std::string(kResetChinese) + "-----固件升级完成-----\n");
}

// ------------------------------------------------------------ string table

// The numbers are the ids the resource script and the web page carry.
TEST(StringTable, EveryIdTheToolUsesExistsInBothLanguages) {
    std::vector<int> used{101, 102, 103, 104};
    for (int number = 107; number <= 119; ++number) used.push_back(number);
    used.insert(used.end(), {121, 122});
    for (int number = 124; number <= 146; ++number) used.push_back(number);
    for (int number = 149; number <= 165; ++number) used.push_back(number);
    used.insert(used.end(), {167, 168, 180, 181, 182, 183, 190});
    for (int number = 200; number <= 206; ++number) used.push_back(number);
    for (int number = 210; number <= 222; ++number) used.push_back(number);
    ASSERT_EQ(StringIds().size(), used.size()) << "no id beside these";
    for (const int number : used) {
        SCOPED_TRACE(number);
        const StringId id = StringIdFromNumber(number);
        ASSERT_EQ(static_cast<int>(id), number);
        const std::string_view english = LoadString(id, Language::English);
        const std::string_view chinese = LoadString(id, Language::Chinese);
        EXPECT_FALSE(english.empty());
        EXPECT_FALSE(chinese.empty());
        // Only the version line is a format text; any other '%' would be
        // misread where a text passes through printf-style formatting.
        if (id != StringId::versions) {
            EXPECT_EQ(english.find('%'), std::string_view::npos);
            EXPECT_EQ(chinese.find('%'), std::string_view::npos);
        }
    }
    for (const int number :
         {0, 100, 105, 106, 120, 123, 147, 148, 166, 169, 179, 184, 199, 207, 209, 223, 1000}) {
        EXPECT_EQ(StringIdFromNumber(number), StringId::none) << number;
        EXPECT_EQ(LoadString(static_cast<StringId>(number), Language::English), "") << number;
        EXPECT_EQ(LoadString(static_cast<StringId>(number), Language::Chinese), "") << number;
    }
}

TEST(StringTable, TextsAreTheToolsOwnToTheCharacter) {
    struct Case {
        StringId id;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {StringId::about_menu, "About Zevra Fireware Upgrade(&A)...",
         "关于 Zevra Fireware update(&A)..."},
        {StringId::download_started, "\nStart download firmware……", "\n开始下载固件......"},
        {StringId::upgrade_complete, "-----Firmware upgrade Complete -----",
         "-----固件升级完成-----"},
        {StringId::connection_timeout, "Connection timeout,please try again!", "连接超时，请重试"},
        {StringId::log_reset, kResetEnglish, kResetChinese},
        {StringId::id3_erase_failed,
         "\nError：\n        ID3 flash Wipe_Fail, Please upgrade again!",
         "\n错误：\n        ID3 flash擦写失败，请重新按照升级步骤升级！"},
        {StringId::versions, "\nHardware Ver.:%.3f   \nFirmware Ver.:%.3f",
         "\n硬件版本：%.3f\n软件版本：%.3f"},
        {StringId::help_hidden, "Help>>", "帮助>>"},
        {StringId::joystick_saved, "Save joystick value successfully", "遥杆校准保存成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(LoadString(c.id, Language::English), c.english);
        EXPECT_EQ(LoadString(c.id, Language::Chinese), c.chinese);
    }
    // Any language id but English's selects Chinese.
    EXPECT_EQ(LanguageFromId(LANG_ENGLISH), Language::English);
    EXPECT_EQ(LanguageFromId(LANG_CHINESE), Language::Chinese);
    EXPECT_EQ(LanguageFromId(0), Language::Chinese);
}

}  // namespace
}  // namespace gimbal
