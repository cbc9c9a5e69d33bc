// The Win32 window in-process: its View, tabs, widths, language and colours,
// on a port list of our own and no serial device.
#include "apps/gimbal-tool-win/main_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/gimbal-tool-win/extra_ports.h"
#include "apps/gimbal-tool-win/help_rtf.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/res/dialog_layout.h"

namespace gimbal::win {
namespace {

class FixedPorts : public PortDiscovery {
  public:
    explicit FixedPorts(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> EnumSerialPorts() override { return names_; }

  private:
    std::vector<std::string> names_;
};

std::wstring TextOf(HWND control) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(control, buffer, 4096);
    return buffer;
}

std::wstring TabText(HWND tab, int index) {
    wchar_t buffer[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

int Width(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r.right - r.left;
}

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_NE(LoadLibraryW(L"RICHED20.DLL"), nullptr);
        dialog_ = std::make_unique<MainDialog>(GetModuleHandleW(nullptr), ports_);
        ASSERT_NE(dialog_->Create(), nullptr);
        main_ = dialog_->hwnd();
    }
    void TearDown() override {
        if (IsWindow(main_)) DestroyWindow(main_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    HWND Item(Page page, int id) const { return GetDlgItem(dialog_->page(page), id); }
    void SelectTab(int index) {
        HWND tab = Item(Page::Main, idc::TabControl);
        SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        NMHDR header = {tab, static_cast<UINT_PTR>(idc::TabControl),
                        static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(main_, WM_NOTIFY, idc::TabControl, reinterpret_cast<LPARAM>(&header));
    }
    void Click(Page page, int id) { SendMessageW(Item(page, id), BM_CLICK, 0, 0); }
    COLORREF BoxColour(int id) {
        HDC dc = GetDC(main_);
        SendMessageW(dialog_->page(Page::Setting), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Item(Page::Setting, id)));
        const COLORREF colour = GetBkColor(dc);
        ReleaseDC(main_, dc);
        return colour;
    }

    FixedPorts ports_{{"COM3", "COM10", "COM4"}};
    std::unique_ptr<MainDialog> dialog_;
    HWND main_ = nullptr;
};

TEST_F(MainDialogTest, StartsNarrowInEnglishWithThePortsInTextOrder) {
    HWND list = Item(Page::Main, idc::PortList);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(dialog_->SelectedPort(), "COM10");
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"Help>>");
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Up)), L"Up");
    EXPECT_EQ(TextOf(Item(Page::Setting, idc::Status)), L"");
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Status)), L"Static");
    EXPECT_EQ(TextOf(Item(Page::Download, idc::LogText)),
              L"1.Pleas select the serial port\r\n2.Select the firmware file\r\n"
              L"3.Please click the \"download\" button\r\n");
    EXPECT_FALSE(IsWindowVisible(Item(Page::Main, idc::Language)));
    EXPECT_FALSE(IsWindowVisible(Item(Page::Main, idc::Axis)));
    // Narrow: the window ends at the separator's right edge.
    RECT window, separator;
    GetWindowRect(main_, &window);
    GetWindowRect(Item(Page::Main, idc::Separator), &separator);
    EXPECT_EQ(window.right, separator.right);
}

TEST_F(MainDialogTest, HelpWidensOnTheJoystickPageAndOtherTabsNarrow) {
    const int narrow = Width(main_);
    SelectTab(2);
    EXPECT_TRUE(IsWindowVisible(dialog_->page(Page::CalibrBotton)));
    EXPECT_FALSE(IsWindowVisible(dialog_->page(Page::Download)));
    EXPECT_EQ(dialog_->core().current_tab(), 2);
    EXPECT_EQ(Width(main_), narrow);

    Click(Page::CalibrBotton, idc::Help);
    EXPECT_GT(Width(main_), narrow);
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"Help<<");
    const int wide = Width(main_);
    RECT frame = {0, 0, layout::FindDialog(layout::kMainDialog)->width, 0};
    MapDialogRect(main_, &frame);
    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, frame.right) << "the wide window is the template's width";

    SelectTab(0);
    EXPECT_EQ(Width(main_), narrow);
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"Help>>");
    EXPECT_EQ(dialog_->core().current_tab(), 0);
    SelectTab(2);
    EXPECT_EQ(Width(main_), narrow) << "coming back to the joystick page keeps the window narrow";
    Click(Page::CalibrBotton, idc::Help);
    EXPECT_EQ(Width(main_), wide);
}

TEST_F(MainDialogTest, LanguageSwitchRelabelsAndKeepsTabAndWidth) {
    SelectTab(2);
    Click(Page::CalibrBotton, idc::Help);
    const int wide = Width(main_);
    dialog_->SetLanguage(LANG_CHINESE);
    EXPECT_EQ(TextOf(Item(Page::Main, idc::OpenSerial)), L"\x6253\x5F00\x4E32\x53E3");  // 打开串口
    EXPECT_EQ(TabText(Item(Page::Main, idc::TabControl), 0),
              L"\x56FA\x4EF6\x5347\x7EA7");                                     // 固件升级
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"\x5E2E\x52A9<<");  // 帮助<<
    EXPECT_EQ(SendMessageW(Item(Page::Main, idc::TabControl), TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Width(main_), wide);
    EXPECT_EQ(SendMessageW(Item(Page::Main, idc::Language), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TextOf(Item(Page::Download, idc::LogText)), L"");
    dialog_->SetLanguage(LANG_ENGLISH);
    EXPECT_EQ(TabText(Item(Page::Main, idc::TabControl), 2), L"Calibration Joystick");
}

TEST_F(MainDialogTest, HelpPanelHoldsStepsOneToSixThePictureThenStepSeven) {
    HWND panel = Item(Page::Main, idc::HelpPanel);
    GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
    const auto size = SendMessageW(panel, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<std::size_t>(size) + 1, L'\0');
    GETTEXTEX get = {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    SendMessageW(panel, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                 reinterpret_cast<LPARAM>(text.data()));
    const auto title = text.find(L"Calibration of the joystick");
    const auto six = text.find(L"6.Push the joystick to ultimate right");
    const auto seven = text.find(L"7.Finally click");
    EXPECT_EQ(title, 0u);
    ASSERT_NE(six, std::wstring::npos);
    ASSERT_NE(seven, std::wstring::npos);
    ASSERT_LT(six, seven);
    // The picture stands between them: step 7 starts at least the picture's
    // height (212 pixels) below the last line of step 6.
    POINTL end_of_six = {}, seven_at = {};
    const auto last_of_six = text.find(L'\r', six);
    SendMessageW(panel, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end_of_six),
                 static_cast<LPARAM>(last_of_six));
    SendMessageW(panel, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&seven_at),
                 static_cast<LPARAM>(seven));
    EXPECT_GE(seven_at.y - end_of_six.y, 212) << Narrow(text.substr(six, seven - six));
}

TEST_F(MainDialogTest, AttitudeBoxesAreColouredByTheirContents) {
    struct Case {
        const wchar_t* x;
        const wchar_t* y;
        const wchar_t* z;
        bool x_green, y_green, z_green;
    };
    const Case cases[] = {
        {L"0", L"0", L"1000", true, true, true},
        {L"201", L"0", L"1000", false, true, true},
        {L"0", L"0", L"1003", true, true, false},
        {L"5", L"-5", L"5", false, false, false},
    };
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
    for (const Case& c : cases) {
        SetWindowTextW(Item(Page::Setting, idc::AccX), c.x);
        SetWindowTextW(Item(Page::Setting, idc::AccY), c.y);
        SetWindowTextW(Item(Page::Setting, idc::AccZ), c.z);
        EXPECT_EQ(BoxColour(idc::AccX), c.x_green ? green : red) << c.x;
        EXPECT_EQ(BoxColour(idc::AccY), c.y_green ? green : red) << c.y;
        EXPECT_EQ(BoxColour(idc::AccZ), c.z_green ? green : red) << c.z;
    }
    SetWindowTextW(Item(Page::Setting, idc::GyroX), L"7");
    EXPECT_EQ(BoxColour(idc::GyroX), red);
    SetWindowTextW(Item(Page::Setting, idc::GyroX), L"-6");
    EXPECT_EQ(BoxColour(idc::GyroX), green);
}

TEST_F(MainDialogTest, StatusLinesAreSingleLineAndEmptiedByAClick) {
    for (Page page : {Page::Setting, Page::CalibrBotton}) {
        HWND status = Item(page, idc::Status);
        const auto style = static_cast<DWORD>(GetWindowLongW(status, GWL_STYLE));
        EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER));
        EXPECT_TRUE(style & SS_CENTERIMAGE) << "one line, centred down";
        EXPECT_TRUE(style & SS_NOTIFY);
        SetWindowTextW(status, L"Read Acc success");
        SendMessageW(dialog_->page(page), WM_COMMAND, MAKEWPARAM(idc::Status, STN_CLICKED),
                     reinterpret_cast<LPARAM>(status));
        EXPECT_EQ(TextOf(status), L"");
    }
}

TEST(ExtraPortsTest, AddsNamesTheSystemLacksOnce) {
    ExtraPorts ports(std::make_unique<FixedPorts>(std::vector<std::string>{"COM3"}),
                     {"COM12", "COM3"});
    EXPECT_EQ(ports.EnumSerialPorts(), (std::vector<std::string>{"COM3", "COM12"}));
}

TEST(HelpRtfTest, EscapesTextForRichText) {
    struct Case {
        const char* text;
        const char* rtf;
    };
    const Case cases[] = {
        {"a\nb", "a\\par\nb"},
        {"{x}\\", "\\{x\\}\\\\"},
        {"\"Up\" 1\r\n", "\"Up\" 1\\par\n"},
        {"中", "\\u20013?"},
        {"“", "\\u8220?"},
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // one character outside 16 bits
    };
    for (const Case& c : cases) EXPECT_EQ(RtfEscape(c.text), c.rtf) << c.text;
}

TEST(HelpRtfTest, PicturePlacedBetweenTheTextsWithItsSize) {
    const std::uint8_t emf[] = {0x01, 0x00, 0xAB, 0xFF};
    const std::string rtf = BuildHelpRtf("before", {emf, 307, 212}, "after", "Tahoma");
    const auto pict = rtf.find("{\\pict\\emfblip\\picw307\\pich212\\picwgoal4605\\pichgoal3180");
    ASSERT_NE(pict, std::string::npos) << rtf;
    EXPECT_LT(rtf.find("before"), pict);
    EXPECT_GT(rtf.find("after"), pict);
    EXPECT_NE(rtf.find("0100abff}"), std::string::npos) << "the picture's bytes in hex";
    EXPECT_EQ(BuildHelpRtf("before", {}, "after", "Tahoma").find("\\pict"), std::string::npos);
}

}  // namespace
}  // namespace gimbal::win
