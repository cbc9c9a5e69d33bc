/*
 * Holds the tool's texts as one constant table, a row per string with its English and its Chinese
 * form, and answers lookups by id. The rows stand in ascending id order, which is checked at
 * compile time, and both lookups depend on it: LoadString bisects the rows themselves, while
 * StringIdFromNumber bisects an array of bare ids derived from them. A number from outside goes
 * through StringIdFromNumber first, and the id it yields through LoadString. Nothing here changes
 * at run time, so there is no set-up call, no lock and no order of calls to keep.
 */
#include "core/res/string_table.h"

#include <algorithm>
#include <array>

namespace gimbal {
namespace {

// One row of the table. The views point at string literals, which live as long as the program, so
// a text handed out by LoadString may be kept without a copy.
struct Entry {
    StringId id;
    // Some texts hold placeholders, and both languages must carry the same ones in the same order,
    // since a translation with one more or one fewer would no longer fit the same arguments.
    // versions has two %.3f in each language; choice_update has seven {} in each.
    std::string_view english;
    std::string_view chinese;
};

// A new row goes where its id's number belongs, not at the end of its topic. Gaps in the numbering
// do no harm, as only the order counts: 104 is followed directly by 107. An id declared in the
// header without a row here still compiles, but LoadString then returns an empty text for it. The
// joystick_step rows repeat the paragraphs of joystick_help and joystick_help_save word for word,
// so a change of wording has to be made in both places and in both languages.
constexpr Entry kStrings[] = {
    {StringId::about_menu, "About Zevra Fireware Upgrade(&A)...",
     "关于 Zevra Fireware update(&A)..."},
    {StringId::step_select_port, "1.Pleas select the serial port", "1、请先选择串口"},
    {StringId::step_select_file, "2.Select the firmware file", "2、打开固件文件"},
    {StringId::step_download, "3.Please click the \"download\" button", "3、点击下载固件"},
    {StringId::illegal_file, "\nError : Illegal file！Please check again!",
     "\n错误：文件不合法，请检查！"},
    {StringId::select_file_first, "Please select the firmware file first!", "请先打开固件文件!"},
    {StringId::download_started, "\nStart download firmware……", "\n开始下载固件......"},
    {StringId::id1_upgraded, "-----ID1 Upgrade successfully！-----", "-----ID1 升级完成-----"},
    {StringId::id2_upgraded, "-----ID2 Upgrade successfully！-----", "-----ID2 升级完成-----"},
    {StringId::id3_upgraded, "-----ID3 Upgrade successfully！-----", "-----ID3 升级完成-----"},
    {StringId::upgrade_complete, "-----Firmware upgrade Complete -----", "-----固件升级完成-----"},
    {StringId::connection_timeout, "Connection timeout,please try again!", "连接超时，请重试"},
    {StringId::log_reset,
     "1.Pleas select the serial port\n2.Select the firmware file\n3.Please click the "
     "\"download\" button.\n",
     "1、请先选择串口\n2、打开固件文件\n3、点击下载固件\n"},
    {StringId::file_too_large,
     "\nError：\n        The firmware file is too large to upgrade!Please confirm if the "
     "firmware file is correct!",
     "\n错误：\n        固件文件太大，无法升级！请确认固件文件是否正确！"},
    {StringId::id1_erase_failed, "\nError：\n        ID1 flash Wipe_Fail, Please upgrade again!",
     "\n错误：\n        ID1 flash擦写失败，请重新按照升级步骤升级！"},
    {StringId::id2_erase_failed, "\nError：\n        ID2 flash Wipe_Fail, Please upgrade again!",
     "\n错误：\n        ID2 flash擦写失败，请重新按照升级步骤升级！"},
    {StringId::id3_erase_failed, "\nError：\n        ID3 flash Wipe_Fail, Please upgrade again!",
     "\n错误：\n        ID3 flash擦写失败，请重新按照升级步骤升级！"},
    {StringId::open_serial, "Open Serial", "打开串口"},
    {StringId::close_serial, "Close Serial", "关闭串口"},
    {StringId::search_serial, "Search Serial", "搜索串口"},
    {StringId::serial_group, "Serial", "串口"},
    {StringId::tab_firmware, "Firmware Upgrade", "固件升级"},
    {StringId::tab_attitude, "Attitude Calibration", "姿态校正"},
    {StringId::open_file, "Open File", "打开文件"},
    {StringId::download, "Download", "下载"},
    {StringId::init_gyro, "Init Gyro", "初始化陀螺仪"},
    {StringId::calibr_acc, "Calibr Acc", "校准加速度"},
    {StringId::read_acc, "Read Acc", "读加速度"},
    {StringId::reset_para, "Reset Para", "复位参数"},
    {StringId::save_all, "Save All", "保存所有"},
    {StringId::read_ver, "Read Ver.", "读版本号"},
    {StringId::gyro_label, "Gyro:", "陀螺仪:"},
    {StringId::acc_label, "Acc :", "加速度:"},
    {StringId::gyro_acc_group, "Gyro Acc", "陀螺仪 加速度"},
    {StringId::init_gyro_success, "Initialize Gyro success", "初始化陀螺仪成功"},
    {StringId::calibr_acc_success, "Calibration Acc success", "校准加速度成功"},
    {StringId::read_acc_success, "Read Acc success", "读加速度成功"},
    {StringId::reset_para_success, "Reset Parameters success", "复位参数成功"},
    {StringId::versions, "\nHardware Ver.:%.3f   \nFirmware Ver.:%.3f",
     "\n硬件版本：%.3f\n软件版本：%.3f"},
    {StringId::save_all_success, "Save All success", "保存所有成功"},
    {StringId::init_gyro_fail, "Initialize Gyro Fail", "初始化陀螺仪失败"},
    {StringId::calibr_acc_fail, "Calibration Acc Fail", "校准加速度失败"},
    {StringId::calibration_joystick, "Calibration Joystick", "五向键校准"},
    {StringId::up, "Up", "上"},
    {StringId::down, "Down", "下"},
    {StringId::left, "Left", "左"},
    {StringId::right, "Right", "右"},
    {StringId::middle, "Middle", "中"},
    {StringId::save, "Save", "保存"},
    {StringId::help_shown, "Help<<", "帮助<<"},
    {StringId::help_hidden, "Help>>", "帮助>>"},
    {StringId::up_success, "Up calibrate successfully", "校准五向键 上 成功"},
    {StringId::down_success, "Down calibrate successfully", "校准五向键 下 成功"},
    {StringId::left_success, "Left calibrate successfully", "校准五向键 左 成功"},
    {StringId::right_success, "Right calibrate successfully", "校准五向键 右 成功"},
    {StringId::middle_success, "Middle calibrate successfully", "校准五向键 中 成功"},
    {StringId::value1_label, "Value1:", "值1:"},
    {StringId::value2_label, "Value2:", "值2:"},
    {StringId::joystick_saved, "Save joystick value successfully", "遥杆校准保存成功"},
    {StringId::joystick_help,
     "Calibration of the joystick\n\n1.Power off the Gimbal, connect the gimbal to the computer "
     "via the USB cable, and then run the calibrate software. Open the correct serial "
     "port.\n\n2.Release the joystick(the joystick is in the middle position),click the \"Middle\" "
     "button, two value are returned and both two value's range are from 1700 to 2300. \n\n3.Push "
     "the joystick to top and hold on, click the \"Up\" button, one value is returned and it's "
     "range is from 0 to 600.\n\n4.Push the joystick to bottom and hold on, click the \"Down\" "
     "button, one value is returned and it's range is from 3700 to 4100.\n\n5.Push the joystick to "
     "ultimate left and hold on, click the \"Left\" button, one value is returned and it's range "
     "is from 0 to 600.\n\n6.Push the joystick to ultimate right and hold on, click the \"Right\" "
     "button, one value is returned and it's range is from 3700 to 4100.\n   ",
     "摇杆校准步骤：\n\n1、云台不开机，用USB线将云台连接到计算机，打开Zevra Gimbal "
     "Tool软件，并打开对应串口；\n\n2、松开摇杆键（即摇杆居中），点击“中”，软件返回两个值，范围均处"
     "在1700到2300之间\n\n3、把摇杆推到上最大并保持，点击“上”，软件返回1值，范围处在0到600之间\n\n4"
     "、把摇杆推到下最大并保持，点击“下”，软件返回1值，范围处在3700到4100之间\n\n5、把摇杆推到左最"
     "大并保持，点击“左”，软件返回1值，范围处在0到600之间\n\n6、把摇杆推到右最大并保持，点击“右”，"
     "软件返回1值，范围处在3700到4100之间\n   "},
    {StringId::joystick_help_save,
     "\n7.Finally click the \"Save\" button, and the software display \"save successfully\" means "
     "the joystick calibration is completed.\n",
     "\n7、点击“保存”，软件提示保存成功，校准完毕\n"},
    {StringId::device_lost, "The gimbal was disconnected; the serial port is closed.",
     "云台已断开连接，串口已关闭。"},
    {StringId::stop_upgrade_question,
     "The gimbal's board is being written. Stop the upgrade and close the tool?",
     "正在写入云台的主板。要停止升级并关闭工具吗？"},
    {StringId::download_refused_upgrading,
     "An upgrade is running: Download is refused until it ends.",
     "正在升级：升级结束前不能再次下载。"},
    {StringId::open_refused_upgrading,
     "An upgrade is running: no firmware file is opened until it ends.",
     "正在升级：升级结束前不能打开固件文件。"},
    // Writes to the gimbal.
    {StringId::write_failed,
     "Error: a write to the serial port failed or was cut short; the upgrade is stopped.",
     "错误：串口写入失败或未写完，升级已停止。"},
    // The joystick help's steps.
    {StringId::joystick_step_connect,
     "1.Power off the Gimbal, connect the gimbal to the computer via the USB cable, and then run "
     "the calibrate software. Open the correct serial port.",
     "1、云台不开机，用USB线将云台连接到计算机，打开Zevra Gimbal Tool软件，并打开对应串口；"},
    {StringId::joystick_step_middle,
     "2.Release the joystick(the joystick is in the middle position),click the \"Middle\" button, "
     "two value are returned and both two value's range are from 1700 to 2300.",
     "2、松开摇杆键（即摇杆居中），点击“中”，软件返回两个值，范围均处在1700到2300之间"},
    {StringId::joystick_step_up,
     "3.Push the joystick to top and hold on, click the \"Up\" button, one value is returned and "
     "it's range is from 0 to 600.",
     "3、把摇杆推到上最大并保持，点击“上”，软件返回1值，范围处在0到600之间"},
    {StringId::joystick_step_down,
     "4.Push the joystick to bottom and hold on, click the \"Down\" button, one value is returned "
     "and it's range is from 3700 to 4100.",
     "4、把摇杆推到下最大并保持，点击“下”，软件返回1值，范围处在3700到4100之间"},
    {StringId::joystick_step_left,
     "5.Push the joystick to ultimate left and hold on, click the \"Left\" button, one value is "
     "returned and it's range is from 0 to 600.",
     "5、把摇杆推到左最大并保持，点击“左”，软件返回1值，范围处在0到600之间"},
    {StringId::joystick_step_right,
     "6.Push the joystick to ultimate right and hold on, click the \"Right\" button, one value is "
     "returned and it's range is from 3700 to 4100.",
     "6、把摇杆推到右最大并保持，点击“右”，软件返回1值，范围处在3700到4100之间"},
    {StringId::joystick_step_save,
     "7.Finally click the \"Save\" button, and the software display \"save successfully\" means "
     "the joystick calibration is completed.",
     "7、点击“保存”，软件提示保存成功，校准完毕"},
    // The release catalogue. The choice lines say in English what gimbalctl says.
    {StringId::open_catalogue_menu, "Open Catalogue...", "打开固件目录..."},
    {StringId::catalogue_refused, "The catalogue is refused.", "固件目录被拒绝。"},
    {StringId::trusted_key_refused, "The trusted key cannot be used; no catalogue is opened.",
     "可信公钥无法使用，未打开固件目录。"},
    {StringId::catalogue_opened, "Catalogue {}: {} releases", "固件目录 {}：共 {} 个版本"},
    {StringId::catalogue_verified, "The catalogue's signature verifies with the trusted key.",
     "固件目录的签名已通过可信公钥验证。"},
    {StringId::catalogue_unsigned, "No trusted key is set: the catalogue {} is used unsigned",
     "未设置可信公钥：固件目录 {} 未经签名验证"},
    {StringId::choice_update,
     "hardware {} firmware {}: update to {} ({}, firmware {}, {}, sha256 {})",
     "硬件 {} 固件 {}：可更新到 {}（{}，固件 {}，{}，sha256 {}）"},
    {StringId::choice_up_to_date,
     "hardware {} firmware {}: up to date ({}, firmware {}, {}, sha256 {})",
     "硬件 {} 固件 {}：已是最新（{}，固件 {}，{}，sha256 {}）"},
    {StringId::choice_no_release, "hardware {} firmware {}: no release for hardware {}",
     "硬件 {} 固件 {}：没有适用于硬件 {} 的固件"},
    {StringId::release_notes, "notes: {}", "说明：{}"},
    {StringId::release_refused,
     "The release's file is not the one the catalogue lists; nothing is loaded.",
     "固件文件与固件目录所列的不符，未加载。"},
    {StringId::hardware_mismatch,
     "Warning: this file is for hardware {}, the gimbal reports hardware {}.",
     "警告：此文件适用于硬件 {}，云台报告的硬件版本为 {}。"},
    {StringId::versions_unanswered,
     "The gimbal did not answer the version command; no release is chosen.",
     "云台未回复版本命令，未选择固件。"},
};

// Compares each row with the one before it. Equal ids fail as well as falling ones, because of two
// rows with one id the search would only ever find the first. The step from 168 to 180 passes; a
// row 103 placed after 104 does not.
constexpr bool SortedById() {
    // Starts at 1 because the first row has no predecessor to be compared with.
    for (std::size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
// A misplaced row stops the build here; without this check the search could walk past it and
// LoadString would return an empty text for a string that exists. The check covers kIds too, which
// copies the rows' order.
static_assert(SortedById(), "the string table is looked up by binary search");

// The ids alone, in row order, computed at compile time. StringIds needs them side by side to
// return a span, which the rows cannot offer with two texts beside each id. The array takes its
// size and contents from kStrings, so a new row appears here without a second edit.
constexpr auto kIds = [] {
    std::array<StringId, std::size(kStrings)> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kStrings[i].id;
    return ids;
}();

}  // namespace

// Bisects the table for the first row whose id is not below the one asked for, which takes at most
// seven comparisons at the present size. The result is a view into the table; nothing is copied or
// formatted, so placeholders come back as they stand.
std::string_view LoadString(StringId id, Language language) {
    // The comparator takes a row on the left and a bare id on the right, the order in which
    // lower_bound passes them, so no dummy row has to be built for the key.
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const Entry& e, StringId key) { return e.id < key; });
    // For a missing id the search stops at the next larger one: 105 lands on illegal_file (107),
    // and StringId::none on the first row, so the ids must be compared. An id above the last row
    // lands on the end, which must be tested first because it cannot be dereferenced.
    if (it == std::end(kStrings) || it->id != id) return {};
    return language == Language::English ? it->english : it->chinese;
}

// Lists just the ids that have a row, so StringId::none is not among them and LoadString finds
// each one. The span refers to constant data and stays valid for the whole run.
std::span<const StringId> StringIds() {
    return kIds;
}

// Tests the number against the table itself and not against a range, since the numbering has gaps:
// 104 gives step_download, while 105, 0 and negative numbers give none.
StringId StringIdFromNumber(int number) {
    // The enum's underlying type is fixed as int, so the cast is defined for every int. Until the
    // search below has found it, the value may match no enumerator and must not be passed on.
    const auto id = static_cast<StringId>(number);
    return std::binary_search(kIds.begin(), kIds.end(), id) ? id : StringId::none;
}

}  // namespace gimbal
