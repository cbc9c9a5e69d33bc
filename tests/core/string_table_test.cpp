// The string table behind every text of the tool, in both languages.
#include "core/res/string_table.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace gimbal {
namespace {

// Adjacent literals join with nothing between them, so the blank that ends each piece is part of
// the text, and lines break only at the written \n, the last step's included.
constexpr const char* kResetEnglish =
    "1.Pleas select the serial port\n2.Select the firmware file\n3.Please click the "
    "\"download\" button.\n";
constexpr const char* kResetChinese = "1、请先选择串口\n2、打开固件文件\n3、点击下载固件\n";

// The numbers are the ids the resource script and the web page carry.
TEST(StringTable, EveryIdTheToolUsesExistsInBothLanguages) {
    // The ranges and single numbers add up to 4 + 13 + 2 + 23 + 17 + 7 + 7 + 13 = 86 distinct ids.
    // A new id has to be entered here too, and taken out of the unused numbers below if it stands
    // there.
    std::vector<int> used{101, 102, 103, 104};
    for (int number = 107; number <= 119; ++number) used.push_back(number);
    used.insert(used.end(), {121, 122});
    for (int number = 124; number <= 146; ++number) used.push_back(number);
    for (int number = 149; number <= 165; ++number) used.push_back(number);
    used.insert(used.end(), {167, 168, 180, 181, 182, 183, 190});
    for (int number = 200; number <= 206; ++number) used.push_back(number);
    for (int number = 210; number <= 222; ++number) used.push_back(number);
    // The equal count catches an id that the table has and this list lacks; the loop catches a
    // listed id that the table lacks. Neither check is enough alone.
    ASSERT_EQ(StringIds().size(), used.size()) << "no id beside these";
    for (const int number : used) {
        SCOPED_TRACE(number);
        const StringId id = StringIdFromNumber(number);
        // The enum value must be the number itself. The assertion ends the test on a mismatch,
        // because the texts loaded next would belong to another id.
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
    // These numbers border the used ranges, such as 105 and 106 between 104 and 107, or 223 after
    // 222, where a range written one too long would show. 0 and 1000 lie well outside.
    for (const int number :
         {0, 100, 105, 106, 120, 123, 147, 148, 166, 169, 179, 184, 199, 207, 209, 223, 1000}) {
        EXPECT_EQ(StringIdFromNumber(number), StringId::none) << number;
        // The cast goes round StringIdFromNumber, so LoadString itself has to answer a value that
        // names no id, with an empty text in both languages.
        EXPECT_EQ(LoadString(static_cast<StringId>(number), Language::English), "") << number;
        EXPECT_EQ(LoadString(static_cast<StringId>(number), Language::Chinese), "") << number;
    }
}

// The comparison is exact: spelling, leading line breaks, runs of blanks and full-width
// punctuation all count, so changing a text in the table means changing it here as well. The
// versions entry is compared as the raw format, with its %.3f still unfilled.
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
