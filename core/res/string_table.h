#pragma once
// The tool's string table in English and Chinese. The window, gimbalctl
// and the core all read it through here.
#include <cstdint>
#include <span>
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

// The ids of the table's strings. 101 to 168 are the window's own numbers
// (the resource script and the web page carry them); no id is spelled as a
// bare number anywhere else.
enum class StringId : int {
    none = 0,  // no string: an empty text
    // The window's start-up lines, the upgrade's log and its errors.
    about_menu = 101,
    step_select_port = 102,
    step_select_file = 103,
    step_download = 104,
    illegal_file = 107,
    select_file_first = 108,
    download_started = 109,
    id1_upgraded = 110,
    id2_upgraded = 111,
    id3_upgraded = 112,
    upgrade_complete = 113,
    connection_timeout = 114,
    log_reset = 115,
    file_too_large = 116,
    id1_erase_failed = 117,
    id2_erase_failed = 118,
    id3_erase_failed = 119,
    // The labels of the serial bar, the tabs and the pages.
    open_serial = 121,
    close_serial = 122,
    search_serial = 124,
    serial_group = 125,
    tab_firmware = 126,
    tab_attitude = 127,
    open_file = 128,
    download = 129,
    init_gyro = 130,
    calibr_acc = 131,
    read_acc = 132,
    reset_para = 133,
    save_all = 134,
    read_ver = 135,
    gyro_label = 136,
    acc_label = 137,
    gyro_acc_group = 138,
    // The calibration pages' status lines.
    init_gyro_success = 139,
    calibr_acc_success = 140,
    read_acc_success = 141,
    reset_para_success = 142,
    versions = 143,
    save_all_success = 144,
    init_gyro_fail = 145,
    calibr_acc_fail = 146,
    // The joystick page and its help panel.
    calibration_joystick = 149,
    up = 150,
    down = 151,
    left = 152,
    right = 153,
    middle = 154,
    save = 155,
    help_shown = 156,
    help_hidden = 157,
    up_success = 158,
    down_success = 159,
    left_success = 160,
    right_success = 161,
    middle_success = 162,
    value1_label = 163,
    value2_label = 164,
    joystick_saved = 165,
    joystick_help = 167,
    joystick_help_save = 168,
    // Texts the tool adds beyond the window's own, numbered from 180 so that
    // they never meet an id of the window's range.
    device_lost = 180,
    stop_upgrade_question = 181,  // asked before closing in the middle of an upgrade
    // What waits for a running upgrade to end, said in the log.
    download_refused_upgrading = 182,
    open_refused_upgrading = 183,
    // Writes to the gimbal, from 190 on. A frame the port failed to write, or
    // wrote only in part, ended the upgrade.
    write_failed = 190,
    // The joystick help's numbered steps, from 200 on, one string each: the
    // text of that step as the help panel shows it (joystick_help and
    // joystick_help_save), so a guide can show one step at a time.
    joystick_step_connect = 200,
    joystick_step_middle = 201,
    joystick_step_up = 202,
    joystick_step_down = 203,
    joystick_step_left = 204,
    joystick_step_right = 205,
    joystick_step_save = 206,
    // The release catalogue in the windows, from 210 on. "{}" marks where a
    // value goes, in order.
    open_catalogue_menu = 210,
    catalogue_refused = 211,
    trusted_key_refused = 212,
    catalogue_opened = 213,
    catalogue_verified = 214,
    catalogue_unsigned = 215,
    choice_update = 216,
    choice_up_to_date = 217,
    choice_no_release = 218,
    release_notes = 219,
    release_refused = 220,
    hardware_mismatch = 221,
    versions_unanswered = 222,
};

// The text of string `id` in `language`; empty when the table has no such id.
std::string_view LoadString(StringId id, Language language);

// Every id the table holds, in ascending order.
std::span<const StringId> StringIds();

// The id a number names when it comes from outside (the web page, the
// resource script's tools); none when the table has no such string.
StringId StringIdFromNumber(int number);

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
inline constexpr std::string_view kCatalogueFilter =
    "Release Catalogue|*.json|All Files (*.*)|*.*||";
inline constexpr std::string_view kFirmwareFilter =
    "Hex Files (*.tuvo)(*.1tuvo)(*.2tuvo)(*.3tuvo)(*.bin)|*.bin;*.tuvo;*.1tuvo;*.2tuvo;*.3tuvo|"
    "All Files (*.*)|*.*||";
}  // namespace fixed_text

}  // namespace gimbal
