#pragma once
// The dialog templates as data: every window's controls with their ids,
// positions and sizes in dialog units, styles and template texts. The Windows
// program's resource script is generated from these tables and the Qt window
// places its widgets by them, so the two windows cannot drift apart.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/res/string_table.h"

namespace gimbal::layout {

// What a control is; each maps onto one window class.
enum class Kind {
    PushButton,     // "Button"
    DefPushButton,  // "Button", the default button
    GroupBox,       // "Button", a frame with a caption
    Text,           // "Static", text
    Icon,           // "Static", an icon resource named by the text
    Frame,          // "Static", a line or frame without text
    Edit,           // "Edit"
    ComboBox,       // "ComboBox"
    Tab,            // "SysTabControl32"
    Progress,       // "msctls_progress32"
    RichEdit,       // "RichEdit20A"
};

// Style flags, independent of any platform's numbers; the resource
// generator spells them in the platform's names.
enum Style : std::uint32_t {
    kTabStop = 1u << 0,
    kBorder = 1u << 1,
    kReadOnly = 1u << 2,
    kAutoHScroll = 1u << 3,
    kAutoVScroll = 1u << 4,
    kMultiLine = 1u << 5,
    kVScroll = 1u << 6,
    kSmooth = 1u << 7,          // progress bar
    kDropDownList = 1u << 8,    // combo box
    kSort = 1u << 9,            // combo box
    kMultiLineTabs = 1u << 10,  // tab control: rows of headers
    kRaggedRight = 1u << 11,    // tab control: headers keep their width
    kBlackFrame = 1u << 12,     // static frame
    kSunken = 1u << 13,         // static frame
    kCentre = 1u << 14,         // static text, centred across
    kCentreImage = 1u << 15,    // static text, one line centred down
    kNotify = 1u << 16,         // static text reports clicks
    kNoPrefix = 1u << 17,       // static text: '&' is shown as is
    kWantReturn = 1u << 18,     // edit: Enter is a line break
};

struct Control {
    int id;  // -1: a control no code addresses
    Kind kind;
    std::string_view text;  // template text (UTF-8); for Kind::Icon the resource id
    int x, y, width, height;
    std::uint32_t style;
};

struct Dialog {
    int id;  // template id
    std::string_view caption;
    int width, height;
    bool child;  // a page inside another window; otherwise a popup with a caption
    bool minimize_box;
    bool app_window;  // shown in the task bar
    std::span<const Control> controls;
};

inline constexpr std::string_view kFontFace = "MS Shell Dlg";
inline constexpr int kFontPoints = 9;

inline constexpr int kAboutDialog = 100;
inline constexpr int kMainDialog = 102;
inline constexpr int kDownloadPage = 107;
inline constexpr int kSettingPage = 108;
inline constexpr int kCalibrBottonPage = 109;
inline constexpr int kAppIcon = 128;
inline constexpr int kAccelerators = 131;
inline constexpr int kHelpBitmap = 140;

// The texts of the tab control's three items, in order.
inline constexpr StringId kTabTexts[] = {StringId::tab_firmware, StringId::tab_attitude,
                                         StringId::calibration_joystick};

// The five templates, in id order.
std::span<const Dialog> Dialogs();
// The template with `id`, or nullptr.
const Dialog* FindDialog(int id);
// The control `id` of template `dialog`, or nullptr.
const Control* FindControl(int dialog, int id);

}  // namespace gimbal::layout
