#pragma once
// Window messages and control ids of the tool. Traces, notes and tests name
// them by number, so the numbers never move; the front ends map them onto
// their toolkit.

namespace gimbal {

inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_SERIAL_DATA = WM_USER + 618;          // 1642, watcher -> main window
inline constexpr unsigned WM_DOWNLOAD_FIRMWARE = WM_USER + 1000;   // 2024, firmware page
inline constexpr unsigned WM_OPEN_FIRMWARE_FILE = WM_USER + 1002;  // 2026, firmware page
inline constexpr unsigned WM_SEND_COMMAND = WM_USER + 1008;        // 2032, calibration pages
inline constexpr unsigned WM_SHOW_HELP = WM_USER + 1011;           // 2035, joystick page

inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
// The system menu's "Language / 语言" items.
inline constexpr unsigned IDM_LANGUAGE_ENGLISH = 0x0020;
inline constexpr unsigned IDM_LANGUAGE_CHINESE = 0x0030;
// The system menu's "Open Catalogue..." item.
inline constexpr unsigned IDM_OPEN_CATALOGUE = 0x0040;
inline constexpr unsigned ID_ACCEL_CTRL_A = 32772;  // accelerator table 131, no action

// The windows whose controls the presenter addresses by id.
enum class Page { Main, Download, Setting, CalibrBotton };

namespace idc {
// About box, template 100: the system's own OK id.
inline constexpr int Ok = 1;
// Main window, template 102.
inline constexpr int PortList = 1000;
inline constexpr int SearchSerial = 1002;
inline constexpr int TabControl = 1013;
inline constexpr int OpenSerial = 1014;
inline constexpr int SerialGroup = 1020;
inline constexpr int Language = 1024;
inline constexpr int Axis = 1029;
inline constexpr int HelpPanel = 1035;
inline constexpr int Separator = 1036;
// Firmware page, template 107.
inline constexpr int PathDisplay = 1003;
inline constexpr int OpenFile = 1004;
inline constexpr int Download = 1005;
inline constexpr int Progress = 1006;
inline constexpr int LogText = 1008;
// Attitude page, template 108.
inline constexpr int InitGyro = 1002;
inline constexpr int CalibrAcc = 1003;
inline constexpr int ReadAcc = 1004;
inline constexpr int ResetPara = 1005;
inline constexpr int Status = 1008;
inline constexpr int AccX = 1012;
inline constexpr int AccY = 1013;
inline constexpr int AccZ = 1014;
inline constexpr int GyroX = 1015;
inline constexpr int GyroY = 1016;
inline constexpr int GyroZ = 1017;
inline constexpr int ReadVer = 1018;
inline constexpr int SaveAll = 1019;
inline constexpr int GyroLabel = 1021;
inline constexpr int AccLabel = 1022;
inline constexpr int GyroAccGroup = 1023;
// Joystick page, template 109.
inline constexpr int Up = 1002;
inline constexpr int Middle = 1003;
inline constexpr int Down = 1004;
inline constexpr int Left = 1005;
inline constexpr int Save = 1006;
inline constexpr int Right = 1007;
inline constexpr int Help = 1028;
inline constexpr int Value1 = 1030;
inline constexpr int Value2 = 1031;
inline constexpr int JoystickGroup = 1032;
inline constexpr int Value1Label = 1033;
inline constexpr int Value2Label = 1034;
}  // namespace idc

}  // namespace gimbal
