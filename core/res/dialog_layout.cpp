/*
 * Describes the program's dialogs as constant tables and finds a dialog, or a control in it, by
 * id. Each control table gives ids, kinds, captions, positions and styles; kDialogs ties it to a
 * dialog id and size, and FindControl goes through FindDialog to reach it. The returned pointers
 * and span refer to these static tables, so callers must not free them.
 */
#include "core/res/dialog_layout.h"

#include <algorithm>

#include "core/dialog/messages.h"

namespace gimbal::layout {
namespace {

// The four numbers after the caption are left, top, width and height: the button ends at 113 + 50
// = 163 and 41 + 14 = 55, inside the 170 by 62 dialog.
constexpr Control kAbout[] = {
    {-1, Kind::Icon, "128", 14, 14, 21, 20, 0},
    {-1, Kind::Text, "Zevra Fireware update，1.0 版", 42, 14, 114, 8, kNoPrefix},
    {-1, Kind::Text, "Firmware upgrade and calibration", 42, 26, 114, 8, kNoPrefix},
    {idc::Ok, Kind::DefPushButton, "确定", 113, 41, 50, 14, kTabStop},
};

// As in Windows dialog templates, a drop-down list's height takes in the opened list: Language
// starts at 170 with height 59 and so reaches 229, past the dialog's 185.
constexpr Control kMain[] = {
    {idc::PortList, Kind::ComboBox, "", 21, 19, 51, 67,
     kDropDownList | kSort | kVScroll | kTabStop},
    {idc::SearchSerial, Kind::PushButton, "Search Serial", 99, 18, 45, 14, kTabStop},
    {idc::OpenSerial, Kind::PushButton, "Open Serial", 171, 18, 45, 14, kTabStop},
    {idc::SerialGroup, Kind::GroupBox, "Serial", 7, 7, 221, 30, 0},
    {idc::Language, Kind::ComboBox, "", 7, 170, 40, 59, kDropDownList | kVScroll | kTabStop},
    {idc::TabControl, Kind::Tab, "", 7, 40, 222, 127, kMultiLineTabs | kRaggedRight | kTabStop},
    {idc::Axis, Kind::ComboBox, "", 177, 170, 51, 67, kDropDownList | kVScroll | kTabStop},
    {idc::Separator, Kind::Frame, "", 235, 7, 1, 173, kBlackFrame | kSunken},
    {idc::HelpPanel, Kind::RichEdit, "", 243, 7, 225, 173,
     kMultiLine | kReadOnly | kAutoVScroll | kWantReturn | kVScroll | kTabStop},
};

// A template's order is its Tab order: left to right, top to bottom.
constexpr Control kDownload[] = {
    {idc::LogText, Kind::Edit, "", 0, 0, 217, 71,
     kBorder | kVScroll | kTabStop | kMultiLine | kReadOnly | kAutoVScroll},
    {idc::PathDisplay, Kind::Edit, "", 0, 77, 163, 14,
     kBorder | kTabStop | kReadOnly | kAutoHScroll},
    {idc::OpenFile, Kind::PushButton, "Open File", 167, 77, 50, 14, kTabStop},
    {idc::Progress, Kind::Progress, "", 0, 96, 163, 12, kBorder | kSmooth},
    {idc::Download, Kind::PushButton, "Download", 167, 95, 50, 14, kTabStop},
};

// Without kReadOnly, unlike the edits of the download page, so the user can type into these boxes.
constexpr std::uint32_t kValueBox = kBorder | kTabStop | kAutoHScroll;
constexpr std::uint32_t kStatusLine = kCentre | kBorder | kCentreImage | kNotify;

// The value boxes stand 42 apart (33, 75, 117), each 38 wide with a gap of 4, so the Gyro and Acc
// rows line up in columns.
constexpr Control kSetting[] = {
    {idc::GyroAccGroup, Kind::GroupBox, "Gyro Acc", 0, 0, 219, 85, 0},
    {idc::GyroLabel, Kind::Text, "Gyro:", 4, 20, 29, 8, 0},
    {idc::GyroX, Kind::Edit, "", 33, 18, 38, 14, kValueBox},
    {idc::GyroY, Kind::Edit, "", 75, 18, 38, 14, kValueBox},
    {idc::GyroZ, Kind::Edit, "", 117, 18, 38, 14, kValueBox},
    {idc::InitGyro, Kind::PushButton, "Init Gyro", 160, 18, 53, 14, kTabStop},
    {idc::AccLabel, Kind::Text, "Acc :", 4, 43, 29, 8, 0},
    {idc::AccX, Kind::Edit, "", 33, 40, 38, 14, kValueBox},
    {idc::AccY, Kind::Edit, "", 75, 40, 38, 14, kValueBox},
    {idc::AccZ, Kind::Edit, "", 117, 40, 38, 14, kValueBox},
    {idc::CalibrAcc, Kind::PushButton, "Calibr Acc", 160, 40, 53, 14, kTabStop},
    {idc::ReadVer, Kind::PushButton, "Read Ver.", 8, 61, 44, 14, kTabStop},
    {idc::ResetPara, Kind::PushButton, "Reset Para", 59, 61, 44, 14, kTabStop},
    {idc::ReadAcc, Kind::PushButton, "Read Acc", 110, 61, 44, 14, kTabStop},
    {idc::SaveAll, Kind::PushButton, "Save All", 160, 61, 53, 14, kTabStop},
    {idc::Status, Kind::Text, "Static", 0, 91, 219, 15, kStatusLine},
};

// Left, Middle and Right stand 39 apart, and Up and Down share Middle's left edge, 49, to form a
// cross. idc::Status is on the setting page too, so a control id means something only together
// with its dialog.
constexpr Control kCalibrBotton[] = {
    {idc::JoystickGroup, Kind::GroupBox, "五向键校准", 0, 0, 219, 85, 0},
    {idc::Up, Kind::PushButton, "上", 49, 17, 33, 14, kTabStop},
    {idc::Value1Label, Kind::Text, "Value1:", 136, 27, 24, 8, 0},
    {idc::Value2Label, Kind::Text, "Value2:", 177, 27, 24, 8, 0},
    {idc::Left, Kind::PushButton, "左", 10, 40, 33, 14, kTabStop},
    {idc::Middle, Kind::PushButton, "中", 49, 40, 33, 14, kTabStop},
    {idc::Right, Kind::PushButton, "右", 88, 40, 33, 14, kTabStop},
    {idc::Value1, Kind::Edit, "", 136, 40, 33, 14, kValueBox},
    {idc::Value2, Kind::Edit, "", 177, 40, 33, 14, kValueBox},
    {idc::Down, Kind::PushButton, "下", 49, 63, 33, 14, kTabStop},
    {idc::Save, Kind::PushButton, "保存", 136, 63, 33, 14, kTabStop},
    {idc::Help, Kind::PushButton, "帮助<<", 177, 63, 33, 14, kTabStop},
    {idc::Status, Kind::Text, "Static", 0, 91, 219, 15, kStatusLine},
};

// The order is free, as FindDialog searches by id. The pages, at most 222 by 113, fit the 222 by
// 127 tab control in kMain.
constexpr Dialog kDialogs[] = {
    {kAboutDialog, "关于 Zevra Fireware update", 170, 62, false, false, false, kAbout},
    {kMainDialog, "", 475, 185, false, true, true, kMain},
    {kDownloadPage, "", 222, 113, true, false, false, kDownload},
    {kSettingPage, "", 221, 113, true, false, false, kSetting},
    {kCalibrBottonPage, "", 221, 113, true, false, false, kCalibrBotton},
};

}  // namespace

std::span<const Dialog> Dialogs() {
    return kDialogs;
}

const Dialog* FindDialog(int id) {
    const auto it = std::find_if(std::begin(kDialogs), std::end(kDialogs),
                                 [id](const Dialog& d) { return d.id == id; });
    return it == std::end(kDialogs) ? nullptr : &*it;
}

// Gives null when the dialog is unknown, the id is negative or the dialog has no such control.
const Control* FindControl(int dialog, int id) {
    const Dialog* d = FindDialog(dialog);
    // Several controls of the about dialog share the id -1, so it can't name one; without this
    // test a search for it would return the icon, the first of them.
    if (d == nullptr || id < 0) return nullptr;
    for (const Control& c : d->controls)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace gimbal::layout
