#include "core/res/string_table.h"

#include <algorithm>
#include <array>

namespace gimbal {
namespace {

struct Entry {
    int id;
    std::string_view english;
    std::string_view chinese;
};

// Ids without an entry (105, 106, 120, ...) are not used by the tool.
constexpr Entry kStrings[] = {
    {101, "About Zevra Fireware Upgrade(&A)...", "关于 Zevra Fireware update(&A)..."},
    {102, "1.Pleas select the serial port", "1、请先选择串口"},
    {103, "2.Select the firmware file", "2、打开固件文件"},
    {104, "3.Please click the \"download\" button", "3、点击下载固件"},
    {107, "\r\nError : Illegal file！Please check again!", "\r\n错误：文件不合法，请检查！"},
    {108, "Please select the firmware file first!", "请先打开固件文件!"},
    {109, "\r\nStart download firmware……", "\r\n开始下载固件......"},
    {110, "-----ID1 Upgrade successfully！-----", "-----ID1 升级完成-----"},
    {111, "-----ID2 Upgrade successfully！-----", "-----ID2 升级完成-----"},
    {112, "-----ID3 Upgrade successfully！-----", "-----ID3 升级完成-----"},
    {113, "-----Firmware upgrade Complete -----", "-----固件升级完成-----"},
    {114, "Connection timeout,please try again!", "连接超时，请重试"},
    {115,
     "1.Pleas select the serial port\r\n2.Select the firmware file\r\n3.Please click the "
     "\"download\" button.\r\n",
     "1、请先选择串口\r\n2、打开固件文件\r\n3、点击下载固件\r\n"},
    {116,
     "\r\nError：\r\n        The firmware file is too large to upgrade!Please confirm if the "
     "firmware file is correct!",
     "\r\n错误：\r\n        固件文件太大，无法升级！请确认固件文件是否正确！"},
    {117, "\r\nError：\r\n        ID1 flash Wipe_Fail, Please upgrade again!",
     "\r\n错误：\r\n        ID1 flash擦写失败，请重新按照升级步骤升级！"},
    {118, "\r\nError：\r\n        ID2 flash Wipe_Fail, Please upgrade again!",
     "\r\n错误：\r\n        ID2 flash擦写失败，请重新按照升级步骤升级！"},
    {119, "\r\nError：\r\n        ID3 flash Wipe_Fail, Please upgrade again!",
     "\r\n错误：\r\n        ID3 flash擦写失败，请重新按照升级步骤升级！"},
    {121, "Open Serial", "打开串口"},
    {122, "Close Serial", "关闭串口"},
    {124, "Search Serial", "搜索串口"},
    {125, "Serial", "串口"},
    {126, "Firmware Upgrade", "固件升级"},
    {127, "Attitude Calibration", "姿态校正"},
    {128, "Open File", "打开文件"},
    {129, "Download", "下载"},
    {130, "Init Gyro", "初始化陀螺仪"},
    {131, "Calibr Acc", "校准加速度"},
    {132, "Read Acc", "读加速度"},
    {133, "Reset Para", "复位参数"},
    {134, "Save All", "保存所有"},
    {135, "Read Ver.", "读版本号"},
    {136, "Gyro:", "陀螺仪:"},
    {137, "Acc :", "加速度:"},
    {138, "Gyro Acc", "陀螺仪 加速度"},
    {139, "Initialize Gyro success", "初始化陀螺仪成功"},
    {140, "Calibration Acc success", "校准加速度成功"},
    {141, "Read Acc success", "读加速度成功"},
    {142, "Reset Parameters success", "复位参数成功"},
    {143, "\r\nHardware Ver.:%.3f   \r\nFirmware Ver.:%.3f",
     "\r\n硬件版本：%.3f\r\n软件版本：%.3f"},
    {144, "Save All success", "保存所有成功"},
    {145, "Initialize Gyro Fail", "初始化陀螺仪失败"},
    {146, "Calibration Acc Fail", "校准加速度失败"},
    {149, "Calibration Joystick", "五向键校准"},
    {150, "Up", "上"},
    {151, "Down", "下"},
    {152, "Left", "左"},
    {153, "Right", "右"},
    {154, "Middle", "中"},
    {155, "Save", "保存"},
    {156, "Help<<", "帮助<<"},
    {157, "Help>>", "帮助>>"},
    {158, "Up calibrate successfully", "校准五向键 上 成功"},
    {159, "Down calibrate successfully", "校准五向键 下 成功"},
    {160, "Left calibrate successfully", "校准五向键 左 成功"},
    {161, "Right calibrate successfully", "校准五向键 右 成功"},
    {162, "Middle calibrate successfully", "校准五向键 中 成功"},
    {163, "Value1:", "值1:"},
    {164, "Value2:", "值2:"},
    {165, "Save joystick value successfully", "遥杆校准保存成功"},
    {167,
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
    {168,
     "\n7.Finally click the \"Save\" button, and the software display \"save successfully\" means "
     "the joystick calibration is completed.\n",
     "\n7、点击“保存”，软件提示保存成功，校准完毕\n"},
    {180, "The gimbal was disconnected; the serial port is closed.",
     "云台已断开连接，串口已关闭。"},
    {181, "The gimbal's board is being written. Stop the upgrade and close the tool?",
     "正在写入云台的主板。要停止升级并关闭工具吗？"},
    // Writes to the gimbal.
    {kStringWriteFailed,
     "Error: a write to the serial port failed or was cut short; the upgrade is stopped.",
     "错误：串口写入失败或未写完，升级已停止。"},
};

constexpr bool SortedById() {
    for (std::size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
static_assert(SortedById(), "the string table is looked up by binary search");

}  // namespace

std::string_view LoadString(int id, Language language) {
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const Entry& e, int key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id) return {};
    return language == Language::English ? it->english : it->chinese;
}

}  // namespace gimbal
