#pragma once
// The tool's string table, ids 101 to 168, in English and Chinese. The
// window, gimbalctl and the core all read it through here.
#include <cstdint>
#include <string_view>

#include "core/version.h"

namespace gimbal {

// Primary language ids, as the language switch passes them.
inline constexpr std::uint8_t LANG_ENGLISH = 9;
inline constexpr std::uint8_t LANG_CHINESE = 4;

enum class Language { English, Chinese };

// Any value other than LANG_ENGLISH selects Chinese.
constexpr Language LanguageFromId(std::uint8_t id) {
    return id == LANG_ENGLISH ? Language::English : Language::Chinese;
}

// The question asked before the tool closes in the middle of an upgrade.
inline constexpr int kStringStopUpgrade = 181;

// Writes to the gimbal: ids from 190 on.
// A frame the serial port failed to write, or wrote only in part, ended the upgrade.
inline constexpr int kStringWriteFailed = 190;

// The text of string `id` in `language`; empty when the table has no such id.
std::string_view LoadString(int id, Language language);

// Fixed texts that are not in the table and read the same in both languages.
namespace fixed_text {
inline constexpr std::string_view kOpenSerialFail = "-----Open serial fail-----";
inline constexpr std::string_view kFileOpenError = "File Open Error!";
inline constexpr std::string_view kRunAsAdministrator = "Please use an administrator to run!";
inline constexpr std::string_view kWarningCaption = "Warning";
inline constexpr std::string_view kOpenPortFirst = "请先打开串口!";
inline constexpr std::string_view kNoParentWindow = "获得父窗口句柄失败！";
inline constexpr std::string_view kSetupBuffersFailed = "设置缓冲区失败!";
inline constexpr std::string_view kSetupLineFailed = "设置串口参数：波特率，停止位失败!";
inline constexpr std::string_view kSetupTimeoutsFailed = "设置超时时间失败!";
inline constexpr std::string_view kPurgeFailed = "清空串口缓冲区失败!";
// The system menu's language item, and its two choices, read in either language.
inline constexpr std::string_view kLanguageMenu = "Language / 语言";
inline constexpr std::string_view kEnglishItem = "English";
inline constexpr std::string_view kChineseItem = "中文";
inline constexpr std::string_view kWindowTitle =
    "QUORVANTI Gimbal Tool for Windows V" GIMBAL_VERSION_STRING;
inline constexpr std::string_view kFirmwareFilter =
    "Hex Files (*.tuvo)(*.1tuvo)(*.2tuvo)(*.3tuvo)(*.bin)|*.bin;*.tuvo;*.1tuvo;*.2tuvo;*.3tuvo|"
    "All Files (*.*)|*.*||";
}  // namespace fixed_text

}  // namespace gimbal
