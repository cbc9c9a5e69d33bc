// The Win32 window in-process: its View, tabs, widths, language and colours,
// on a port list of our own and no serial device.
#include "apps/gimbal-tool-win/main_dialog.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <shlobj.h>  // DROPFILES, the block a drop hands over

#include "apps/gimbal-tool-win/dialog_keys.h"
#include "apps/gimbal-tool-win/extra_ports.h"
#include "apps/gimbal-tool-win/help_rtf.h"
#include "apps/gimbal-tool-win/user_settings.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/catalogue_keys.h"
#include "core/res/dialog_layout.h"
#include "tests/support/attitude_box_cases.h"
#include "tests/support/firmware_builder.h"

namespace gimbal::win {
namespace {

// Hands out a port list set at construction. EnumSerialPorts returns a copy in the order given and
// sorts nothing, so any ordering a test sees was made by the window, not by this list.
class FixedPorts : public PortDiscovery {
  public:
    explicit FixedPorts(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> EnumSerialPorts() override { return names_; }

  private:
    std::vector<std::string> names_;
};

// The zeroed buffer makes a failed read come back as an empty string. At most 4095 characters are
// returned; longer text is cut there without notice, which matters for tests that compare the end
// of a log.
std::wstring TextOf(HWND control) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(control, buffer, 4096);
    return buffer;
}

// The control needs to be told through the mask which fields to fill, and cchTextMax counts the
// terminator, so captions up to 63 characters fit. An index past the last tab leaves the zeroed
// buffer as it is.
std::wstring TabText(HWND tab, int index) {
    wchar_t buffer[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// Outer width in pixels, window frame included. Compare it only with other results of this
// function; a template's width is a client width and needs GetClientRect.
int Width(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r.right - r.left;
}

class MainDialogTest : public ::testing::Test {
  protected:
    // The main dialog's templates use common controls and a rich edit, whose window classes must
    // be registered before Create, or making the dialog would fail. A fatal failure here skips the
    // test body, but TearDown still runs, with main_ possibly null.
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_NE(LoadLibraryW(L"RICHED20.DLL"), nullptr);
        dialog_ = std::make_unique<MainDialog>(GetModuleHandleW(nullptr), ports_);
        ASSERT_NE(dialog_->Create(), nullptr);
        main_ = dialog_->hwnd();
    }
    // The window is destroyed while its MainDialog object is still alive, since the fixture's
    // members go only after TearDown. All tests share one thread's message queue, so it is then
    // drained to keep leftover messages out of the next test.
    void TearDown() override {
        if (IsWindow(main_)) DestroyWindow(main_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    HWND Item(Page page, int id) const { return GetDlgItem(dialog_->page(page), id); }
    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notification a real
    // click would cause is built and sent by hand. Without it the header would show the new tab
    // while the window kept the old page. Both sends are synchronous: the page has changed on
    // return.
    void SelectTab(int index) {
        HWND tab = Item(Page::Main, idc::TabControl);
        SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        NMHDR header = {tab, static_cast<UINT_PTR>(idc::TabControl),
                        static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(main_, WM_NOTIFY, idc::TabControl, reinterpret_cast<LPARAM>(&header));
    }
    // BM_CLICK makes the button itself notify its parent page, so the handler has finished by the
    // time this returns. A handler that opened a modal box would block the test here.
    void Click(Page page, int id) { SendMessageW(Item(page, id), BM_CLICK, 0, 0); }
    // Asks the page for a colour the way an edit control does before it paints, then reads back
    // the background the handler set in the device context. Nothing is drawn, and the context is
    // only a scratch one borrowed from the main window.
    COLORREF BoxColour(int id) {
        HDC dc = GetDC(main_);
        SendMessageW(dialog_->page(Page::Setting), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Item(Page::Setting, id)));
        const COLORREF colour = GetBkColor(dc);
        ReleaseDC(main_, dc);
        return colour;
    }

    // Deliberately neither in text order nor in number order. Declared before dialog_, which is
    // built with it, so it is also destroyed after it.
    FixedPorts ports_{{"COM3", "COM10", "COM4"}};
    std::unique_ptr<MainDialog> dialog_;
    HWND main_ = nullptr;
};

TEST_F(MainDialogTest, StartsNarrowInEnglishWithThePortsInTextOrder) {
    HWND list = Item(Page::Main, idc::PortList);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    // Text order compares character by character: "COM10" comes before "COM3" because '1' is less
    // than '3'. So the first entry, selected at the start, is the one that was second in ports_.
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
    // Measured rather than written as a number, because pixel widths follow the dialog font and
    // the window frame. The later steps only compare against it.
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
    // The table gives the width in dialog units. MapDialogRect turns it into pixels with this
    // dialog's own font, and the result is compared with the client area because a template's size
    // leaves out the frame.
    RECT frame = {0, 0, layout::FindDialog(layout::kMainDialog)->width, 0};
    MapDialogRect(main_, &frame);
    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, frame.right) << "the wide window is the template's width";

    SelectTab(0);
    EXPECT_EQ(Width(main_), narrow);
    // Leaving the joystick page also turns the help state off, so the caption is back to ">>" even
    // though its button is hidden by now. The next Help click therefore widens the window again
    // instead of narrowing it.
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"Help>>");
    EXPECT_EQ(dialog_->core().current_tab(), 0);
    SelectTab(2);
    EXPECT_EQ(Width(main_), narrow) << "coming back to the joystick page keeps the window narrow";
    Click(Page::CalibrBotton, idc::Help);
    EXPECT_EQ(Width(main_), wide);
}

// The switch is made in the least default state, third tab and help open, so that a relabelling
// which reset the tab or the width would be noticed.
TEST_F(MainDialogTest, LanguageSwitchRelabelsAndKeepsTabAndWidth) {
    SelectTab(2);
    Click(Page::CalibrBotton, idc::Help);
    const int wide = Width(main_);
    dialog_->SetLanguage(LANG_CHINESE);
    EXPECT_EQ(TextOf(Item(Page::Main, idc::OpenSerial)), L"\x6253\x5F00\x4E32\x53E3");  // 打开串口
    EXPECT_EQ(TabText(Item(Page::Main, idc::TabControl), 0),
              L"\x56FA\x4EF6\x5347\x7EA7");                                     // 固件升级
    // The arrows follow the help state and not the language: the panel is open, so the translated
    // caption must carry "<<".
    EXPECT_EQ(TextOf(Item(Page::CalibrBotton, idc::Help)), L"\x5E2E\x52A9<<");  // 帮助<<
    EXPECT_EQ(SendMessageW(Item(Page::Main, idc::TabControl), TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Width(main_), wide);
    EXPECT_EQ(SendMessageW(Item(Page::Main, idc::Language), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TextOf(Item(Page::Download, idc::LogText)), L"");
    dialog_->SetLanguage(LANG_ENGLISH);
    EXPECT_EQ(TabText(Item(Page::Main, idc::TabControl), 2), L"Calibration Joystick");
}

// The items of the system menu's language submenu come as menu commands
// (WM_COMMAND) when picked with the mouse or the keys; the driver picks them
// that way in the running program. Each pick is kept for the next start.
TEST_F(MainDialogTest, SystemMenuLanguageItemSwitchesWhileTheToolRunsAndIsKept) {
    // FALSE returns the window's own copy of the system menu, the one that holds the added items.
    // TRUE would throw that copy away and put the default menu back.
    HMENU system = GetSystemMenu(main_, FALSE);
    HMENU language = nullptr;
    for (int i = 0; i < GetMenuItemCount(system); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(system, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        // The submenu is found by its label since a popup entry has no command id to search for.
        // The handle stays valid through the loop below, where the check marks are read from it.
        if (std::wstring_view(text) == L"Language / \x8BED\x8A00") language = GetSubMenu(system, i);
    }
    ASSERT_NE(language, nullptr) << "no \"Language / 语言\" in the system menu";
    // The rows alternate between the languages, starting away from English, so each pick has to
    // change something. Both messages are covered: a system menu normally reports through
    // WM_SYSCOMMAND, while these items may also arrive as WM_COMMAND.
    const struct {
        UINT message;
        UINT command;
        const wchar_t* open_serial;
        std::uint8_t kept;
    } cases[] = {{WM_COMMAND, IDM_LANGUAGE_CHINESE, L"\x6253\x5F00\x4E32\x53E3", LANG_CHINESE},
                 {WM_COMMAND, IDM_LANGUAGE_ENGLISH, L"Open Serial", LANG_ENGLISH},
                 {WM_SYSCOMMAND, IDM_LANGUAGE_CHINESE, L"\x6253\x5F00\x4E32\x53E3", LANG_CHINESE},
                 {WM_SYSCOMMAND, IDM_LANGUAGE_ENGLISH, L"Open Serial", LANG_ENGLISH}};
    SelectTab(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message " << c.message << " item " << c.command);
        SendMessageW(main_, c.message, c.command, 0);
        EXPECT_EQ(TextOf(Item(Page::Main, idc::OpenSerial)), c.open_serial);
        EXPECT_EQ(TextOf(Item(Page::Download, idc::LogText)), L"") << "the log is emptied";
        // GetMenuState returns several flags at once, so the check mark is masked out before
        // comparing. It shows that the mark follows the pick, whichever message brought it.
        EXPECT_EQ(GetMenuState(language, c.command, MF_BYCOMMAND) & MF_CHECKED,
                  static_cast<UINT>(MF_CHECKED));
        EXPECT_EQ(SendMessageW(Item(Page::Main, idc::TabControl), TCM_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(SavedLanguage(), c.kept);
    }
    // The prefix is shared with the running program's tests, which start
    // with nothing kept.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\QUORVANTI\\Gimbal Tool", L"Language");
    // The optional tells "nothing kept" apart from a kept English, so this also proves that the
    // value deleted is the one SavedLanguage reads.
    EXPECT_EQ(SavedLanguage(), std::nullopt);
}

// Stands outside the fixture because the fixture builds its dialog without a language. Given at
// construction, the language also decides the log's opening steps, and the help caption starts in
// its narrow form.
TEST(MainDialogStart, StartsInTheLanguageAskedFor) {
    FixedPorts ports({});
    MainDialog dialog(GetModuleHandleW(nullptr), ports, LANG_CHINESE);
    ASSERT_NE(dialog.Create(), nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(dialog.page(Page::Download), idc::LogText)),
              L"1\x3001\x8BF7\x5148\x9009\x62E9\x4E32\x53E3\r\n"    // 1、请先选择串口
              L"2\x3001\x6253\x5F00\x56FA\x4EF6\x6587\x4EF6\r\n"    // 2、打开固件文件
              L"3\x3001\x70B9\x51FB\x4E0B\x8F7D\x56FA\x4EF6\r\n");  // 3、点击下载固件
    EXPECT_EQ(TextOf(GetDlgItem(dialog.page(Page::CalibrBotton), idc::Help)),
              L"\x5E2E\x52A9>>");  // 帮助>>
    DestroyWindow(dialog.hwnd());
}

TEST_F(MainDialogTest, HelpPanelHoldsStepsOneToSixThePictureThenStepSeven) {
    HWND panel = Item(Page::Main, idc::HelpPanel);
    // 1200 is the code page number of UTF-16, so the length is counted in wide characters. It
    // leaves out the terminator, hence the extra element in the string below.
    GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
    const auto size = SendMessageW(panel, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<std::size_t>(size) + 1, L'\0');
    GETTEXTEX get = {};
    // This size is in bytes, terminator included, unlike the character count above: a text of 100
    // characters gives 101 * 2 = 202.
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    // GT_DEFAULT leaves line ends as the control stores them, one '\r' each. Translating them to
    // CR LF would shift each later offset, and the positions found in this string are used below
    // as character indexes into the control.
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
    // A rich edit takes the point to fill in wparam and the index in lparam; a plain edit control
    // has another convention. The positions are client coordinates, so scrolling moves both points
    // alike and their difference still holds.
    SendMessageW(panel, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end_of_six),
                 static_cast<LPARAM>(last_of_six));
    SendMessageW(panel, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&seven_at),
                 static_cast<LPARAM>(seven));
    EXPECT_GE(seven_at.y - end_of_six.y, 212) << Narrow(text.substr(six, seven - six));
}

TEST_F(MainDialogTest, AttitudeBoxesAreColouredByTheirContents) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
    const int acc[] = {idc::AccX, idc::AccY, idc::AccZ};
    const int gyro[] = {idc::GyroX, idc::GyroY, idc::GyroZ};
    for (const testing::AttitudeBoxCase& c : testing::kAttitudeBoxCases) {
        SCOPED_TRACE(c.Name());
        // All six texts are set before any colour is read, so a case is judged as a whole and no
        // box still shows the previous case's value.
        for (std::size_t i = 0; i < 3; ++i) {
            SetWindowTextW(Item(Page::Setting, acc[i]), Widen(c.acc[i]).c_str());
            SetWindowTextW(Item(Page::Setting, gyro[i]), Widen(c.gyro[i]).c_str());
        }
        for (std::size_t i = 0; i < 3; ++i) {
            // The qualified name is needed: inside the fixture, plain BoxColour is the member
            // function that reads the colour, not the enumeration of the expected ones.
            EXPECT_EQ(BoxColour(acc[i]), c.acc_colour[i] == gimbal::BoxColour::green ? green : red)
                << "acc " << i;
            EXPECT_EQ(BoxColour(gyro[i]),
                      c.gyro_colour[i] == gimbal::BoxColour::green ? green : red)
                << "gyro " << i;
        }
    }
}

TEST_F(MainDialogTest, StatusLinesAreSingleLineAndEmptiedByAClick) {
    for (Page page : {Page::Setting, Page::CalibrBotton}) {
        HWND status = Item(page, idc::Status);
        const auto style = static_cast<DWORD>(GetWindowLongW(status, GWL_STYLE));
        // The static control's type is a number in the low bits and not a flag, so it is masked
        // and compared for equality. SS_CENTERIMAGE and SS_NOTIFY are single bits and can be
        // tested alone.
        EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER));
        EXPECT_TRUE(style & SS_CENTERIMAGE) << "one line, centred down";
        EXPECT_TRUE(style & SS_NOTIFY);
        SetWindowTextW(status, L"Read Acc success");
        // A static control reports clicks only with SS_NOTIFY, which is why that style is checked
        // first. The notification itself is sent by hand to the page, the status line's parent.
        SendMessageW(dialog_->page(page), WM_COMMAND, MAKEWPARAM(idc::Status, STN_CLICKED),
                     reinterpret_cast<LPARAM>(status));
        EXPECT_EQ(TextOf(status), L"");
    }
}

// ----------------------------------------------------------------- keyboard

// Takes the commands that reach the main window and its pages, so a test sees
// where a key went and no action runs (a page's button would open a file
// dialog or a message box).
class CommandTrap {
  public:
    // Holds the window as well as the id, so an expectation can tell a command sent to the right
    // dialog from the same id sent to another one.
    struct Command {
        HWND to;
        int id;
        bool operator==(const Command&) const = default;
    };
    // Replaces each window's procedure and remembers the old one. The procedure sits in front of
    // the dialog's own handling, so a trapped command never reaches it.
    explicit CommandTrap(std::vector<HWND> windows) {
        for (HWND w : windows) {
            const auto old = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
            originals_.push_back({w, reinterpret_cast<WNDPROC>(old)});
        }
    }
    // Puts the old procedures back before forgetting them. The trap is a local of the test, so
    // this runs before the fixture's TearDown destroys the windows, which then see their own
    // procedures again.
    ~CommandTrap() {
        for (const auto& [w, proc] : originals_)
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        originals_.clear();
        taken_.clear();
    }
    static std::vector<Command>& taken() { return taken_; }

  private:
    // A window procedure gets no object pointer, so the records are static and only one trap may
    // exist at a time. Everything but clicks goes on to the old procedure through CallWindowProcW,
    // because the value SetWindowLongPtrW returned may be a handle rather than a callable address.
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
        // A click, and the dialog's OK and Cancel, which come as clicks too.
        if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
            taken_.push_back({w, LOWORD(wparam)});
            return 0;
        }
        for (const auto& [window, proc] : originals_)
            if (window == w) return CallWindowProcW(proc, w, message, wparam, lparam);
        return DefWindowProcW(w, message, wparam, lparam);
    }
    static inline std::vector<std::pair<HWND, WNDPROC>> originals_;
    static inline std::vector<Command> taken_;
};

// A key as the message loop gets it, with Shift and Ctrl up or down for the
// dialog manager.
bool PressKey(HWND main, WPARAM key, bool shift = false, bool ctrl = false) {
    // The dialog manager asks the thread's key state for Shift and Ctrl, not the message, so the
    // state has to be set before the key is routed. 0x80 is the "down" bit; the other keys keep
    // what they had.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    // A real key message is addressed to the focused window. With no focus, the main window stands
    // in for it.
    MSG msg = {GetFocus() != nullptr ? GetFocus() : main, WM_KEYDOWN, key, 1, 0, {}};
    // Routing comes first, as in a message loop with dialog keys: only a key it does not take is
    // translated and dispatched, so one press is never handled twice.
    const bool taken = RouteDialogKey(main, &msg);
    if (!taken) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Both keys are released, whatever was asked for, so a Shift or Ctrl from this press cannot
    // change the meaning of the next one.
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    return taken;
}

TEST_F(MainDialogTest, EnterOnAPushButtonClicksThatButtonOnItsOwnDialogAlone) {
    const struct {
        Page page;
        int tab;  // the page's tab, -1 for the serial bar
        int dialog;
    } dialogs[] = {{Page::Main, -1, layout::kMainDialog},
                   {Page::Download, 0, layout::kDownloadPage},
                   {Page::Setting, 1, layout::kSettingPage},
                   {Page::CalibrBotton, 2, layout::kCalibrBottonPage}};
    // The main window and all three pages are trapped at once, so a click that went to a second
    // dialog as well would show up as an extra entry.
    CommandTrap trap({main_, dialog_->page(Page::Download), dialog_->page(Page::Setting),
                      dialog_->page(Page::CalibrBotton)});
    int buttons = 0;
    for (const auto& d : dialogs) {
        if (d.tab >= 0) SelectTab(d.tab);
        // The buttons come from the layout table, so a push button added there is covered without
        // touching this loop. Only the sum below has to follow.
        for (const layout::Control& c : layout::FindDialog(d.dialog)->controls) {
            if (c.kind != layout::Kind::PushButton) continue;
            SCOPED_TRACE(::testing::Message() << "template " << d.dialog << " button " << c.id);
            HWND button = Item(d.page, c.id);
            SetFocus(button);
            ASSERT_EQ(GetFocus(), button);
            // Cleared after the focus has moved and just before the key, so the exact comparison
            // below proves one command and no more from this press.
            CommandTrap::taken().clear();
            EXPECT_TRUE(PressKey(main_, VK_RETURN));
            EXPECT_EQ(CommandTrap::taken(),
                      (std::vector<CommandTrap::Command>{{dialog_->page(d.page), c.id}}));
            ++buttons;
        }
    }
    // Guards against a loop that silently skips buttons: two on the serial bar, two on Download,
    // six on Setting and seven on the joystick page make 17.
    EXPECT_EQ(buttons, 2 + 2 + 6 + 7);
    EXPECT_TRUE(IsWindow(main_));

    // Away from a push button, or on one whose page is disabled under the
    // focus (Download while its upgrade runs disables the tab control), Enter
    // is the dialog's OK, and Escape its Cancel from anywhere: both reach the
    // main window alone.
    SelectTab(1);
    const struct {
        HWND focus;
        bool disabled;
        WPARAM key;
        int command;
    } keys[] = {{Item(Page::Main, idc::PortList), false, VK_RETURN, IDOK},
                {Item(Page::Setting, idc::AccX), false, VK_RETURN, IDOK},
                {Item(Page::Setting, idc::ReadAcc), true, VK_RETURN, IDOK},
                {Item(Page::Setting, idc::ReadAcc), false, VK_ESCAPE, IDCANCEL},
                {Item(Page::Main, idc::PortList), false, VK_ESCAPE, IDCANCEL}};
    for (const auto& k : keys) {
        SCOPED_TRACE(::testing::Message() << "control " << GetDlgCtrlID(k.focus) << " key " << k.key
                                          << (k.disabled ? " disabled" : ""));
        HWND tab = Item(Page::Main, idc::TabControl);
        // The focus is set before the disabling, because a control under a disabled window cannot
        // be given it. The ASSERT then checks that the focus stayed put, which is the situation
        // meant here.
        SetFocus(k.focus);
        if (k.disabled) EnableWindow(tab, FALSE);
        ASSERT_EQ(GetFocus(), k.focus);
        CommandTrap::taken().clear();
        PressKey(main_, k.key);
        // Undone for each row, also where nothing was disabled, so the next row can place its
        // focus on the page again.
        EnableWindow(tab, TRUE);
        EXPECT_EQ(CommandTrap::taken(), (std::vector<CommandTrap::Command>{{main_, k.command}}));
    }
}

// Tab runs left to right, top to bottom: the serial bar, the tab control,
// the page shown, and the help panel only while the window is wide.
TEST_F(MainDialogTest, TabRunsThroughTheSerialBarTheTabsAndTheSelectedPageBothWays) {
    // The id alone would not name a stop, as ids can repeat between pages; idc::Status, for one,
    // exists on two of them. The parent makes it unique.
    struct Stop {
        HWND parent;
        int id;
        bool operator==(const Stop&) const = default;
    };
    // Presses Tab from the port list until the focus is back there, and returns the stops in
    // between, without the port list. The limit of 40 ends a walk that never comes home; the
    // longest expected one has 3 + 12 = 15 stops.
    auto walk = [&](bool shift) {
        std::vector<Stop> seen;
        SetFocus(Item(Page::Main, idc::PortList));
        for (int i = 0; i < 40; ++i) {
            PressKey(main_, VK_TAB, shift);
            HWND focus = GetFocus();
            if (focus == Item(Page::Main, idc::PortList)) break;
            seen.push_back({GetParent(focus), GetDlgCtrlID(focus)});
        }
        return seen;
    };
    const struct {
        int tab;
        Page page;
        bool wide;
        std::vector<int> stops;
    } cases[] = {
        {0, Page::Download, false, {idc::LogText, idc::PathDisplay, idc::OpenFile, idc::Download}},
        {1,
         Page::Setting,
         false,
         {idc::GyroX, idc::GyroY, idc::GyroZ, idc::InitGyro, idc::AccX, idc::AccY, idc::AccZ,
          idc::CalibrAcc, idc::ReadVer, idc::ResetPara, idc::ReadAcc, idc::SaveAll}},
        {2,
         Page::CalibrBotton,
         false,
         {idc::Up, idc::Left, idc::Middle, idc::Right, idc::Value1, idc::Value2, idc::Down,
          idc::Save, idc::Help}},
        {2,
         Page::CalibrBotton,
         true,
         {idc::Up, idc::Left, idc::Middle, idc::Right, idc::Value1, idc::Value2, idc::Down,
          idc::Save, idc::Help}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tab " << c.tab << (c.wide ? " wide" : " narrow"));
        SelectTab(c.tab);
        // SelectTab leaves the help closed, so a single click opens it. The narrow joystick row
        // comes before the wide one and leaves nothing open that this click would close.
        if (c.wide) Click(Page::CalibrBotton, idc::Help);
        ASSERT_EQ(dialog_->core().help_shown(), c.wide ? 1 : 0);
        std::vector<Stop> want = {
            {main_, idc::SearchSerial}, {main_, idc::OpenSerial}, {main_, idc::TabControl}};
        for (int id : c.stops) want.push_back({dialog_->page(c.page), id});
        if (c.wide) want.push_back({main_, idc::HelpPanel});
        EXPECT_EQ(walk(false), want);
        // Both walks start from the port list and leave it out, so going backwards must give
        // exactly the mirrored list, its first stop being the last one of the forward walk.
        std::vector<Stop> back(want.rbegin(), want.rend());
        EXPECT_EQ(walk(true), back);
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages round, from any control, as a
// click on the header would; a focus on the page that goes moves to the
// tabs. While an upgrade runs (the tab control disabled) the page stays.
TEST_F(MainDialogTest, CtrlTabTurnsThePagesBothWays) {
    HWND tab = Item(Page::Main, idc::TabControl);
    // From tab 0, three turns forward give 1, 2 and, wrapping, 0. The turns with Shift wrap at
    // once to 2 and come down to 0, so both ends are crossed.
    const struct {
        bool shift;
        int want;
    } turns[] = {{false, 1}, {false, 2}, {false, 0}, {true, 2}, {true, 1}, {true, 0}};
    SetFocus(Item(Page::Main, idc::PortList));
    for (const auto& t : turns) {
        EXPECT_TRUE(PressKey(main_, VK_TAB, t.shift, true));
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), t.want);
        EXPECT_EQ(dialog_->core().current_tab(), t.want) << "the window heard of it";
        EXPECT_EQ(IsWindowVisible(dialog_->page(Page::Download)) != FALSE, t.want == 0);
        EXPECT_EQ(GetFocus(), Item(Page::Main, idc::PortList)) << "a focus off the pages stays";
    }
    // The last turn left the window on tab 0, so this control is on the visible page and can take
    // the focus.
    SetFocus(Item(Page::Download, idc::OpenFile));
    PressKey(main_, VK_TAB, false, true);
    EXPECT_EQ(dialog_->core().current_tab(), 1);
    EXPECT_EQ(GetFocus(), tab) << "the focus leaves the hidden page for the tabs";

    EnableWindow(tab, FALSE);
    PressKey(main_, VK_TAB, false, true);
    EXPECT_EQ(dialog_->core().current_tab(), 1);
    EnableWindow(tab, TRUE);
}

// A file dropped on the window (the system sends WM_DROPFILES) opens as Open
// File opens one, and is refused the same way when illegal.
TEST_F(MainDialogTest, ADroppedFileOpensAsOpenFileOpensIt) {
    gimbal::testing::TempDir dir;
    const struct {
        std::string path;
        const wchar_t* shown;  // the path display; null: the path itself
        const wchar_t* log;    // a line the log ends with
    } drops[] = {
        {dir.Write("drop.tuvo", gimbal::testing::SingleImageFile(2113)), nullptr,
         L"\r\nHardware Ver.:1.005   \r\nFirmware Ver.:2.010\r\n"},
        {dir.Write("bad.bin", gimbal::testing::SingleImageFile(10, {.tag = 0x12})), L"",
         L"\r\nError : Illegal file\xFF01Please check again!\r\n"},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.path);
        // The drop's block: the header, then the names, each ended, and one more end.
        const std::wstring name = Widen(d.path);
        // The two extra characters are the end of the name and the end of the list. GHND
        // zero-fills the block, so copying the bare name is enough: for 10 characters, (10 + 2) *
        // 2 = 24 bytes follow the header.
        const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GHND, bytes);
        ASSERT_NE(block, nullptr);
        auto* header = static_cast<DROPFILES*>(GlobalLock(block));
        // An offset from the start of the block and not a pointer. It must agree with where the
        // name is copied below, and fWide must say that the characters are two bytes each.
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), name.c_str(),
                    name.size() * sizeof(wchar_t));
        GlobalUnlock(block);
        // The block is not freed here: by the rules of WM_DROPFILES, the window that gets the
        // message ends the drop and releases the memory.
        SendMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
        EXPECT_EQ(TextOf(Item(Page::Download, idc::PathDisplay)),
                  d.shown != nullptr ? std::wstring(d.shown) : name);
        const std::wstring log = TextOf(Item(Page::Download, idc::LogText));
        const std::wstring tail(d.log);
        // Fatal on purpose. With a log shorter than the tail, the unsigned subtraction below would
        // wrap round and substr would throw.
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    }
    EXPECT_TRUE(GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
        << "the window takes files from the file manager";
}

// "Open Catalogue..." sits in the system menu above "Language / 语言"; a
// catalogue opened by the window honours the trusted key the user keeps:
// used unsigned without one, its signature verified with one.
TEST(MainDialogCatalogue, SystemMenuItemAndTheKeptTrustedKey) {
    gimbal::testing::TempDir dir;
    const std::string text = CatalogueText(Catalogue{});
    const std::string catalogue =
        dir.Write("releases.json", gimbal::testing::Bytes(text.begin(), text.end()));
    // A fixed key keeps the test repeatable, since Ed25519 gives the same signature for the same
    // key and text. The public half written below is derived from it, so the two cannot drift
    // apart.
    const Ed25519Seed seed = *ParseSecretKey(
        "ed25519-secret-key 4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
    // Signs the same bytes that went into the catalogue file. The text must not be altered between
    // writing and signing, or the second case would no longer verify.
    const std::string signature = SignatureText(*Ed25519Sign(
        seed, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    dir.Write("releases.json.sig", gimbal::testing::Bytes(signature.begin(), signature.end()));
    const std::string key_text = PublicKeyText(*Ed25519PublicOf(seed));
    const std::string key =
        dir.Write("release-key.pub", gimbal::testing::Bytes(key_text.begin(), key_text.end()));

    const struct {
        std::string kept_key;
        const wchar_t* log;
    } cases[] = {
        {"", L"No trusted key is set: the catalogue "},
        {key, L"The catalogue's signature verifies with the trusted key."},
    };
    FixedPorts ports({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept_key);
        // Saved before the dialog is built, so the setting is in place whenever the window reads
        // it. Each case gets a new window for the same reason.
        ASSERT_TRUE(SaveTrustedKey(c.kept_key));
        MainDialog dialog(GetModuleHandleW(nullptr), ports);
        HWND main = dialog.Create();
        ASSERT_NE(main, nullptr);
        HMENU system = GetSystemMenu(main, FALSE);
        const int count = GetMenuItemCount(system);
        int item = -1, language = -1;
        for (int i = 0; i < count; ++i) {
            wchar_t label[64] = {};
            GetMenuStringW(system, static_cast<UINT>(i), label, 64, MF_BYPOSITION);
            // GetMenuItemID works for a plain item but returns -1 for one that opens a submenu, so
            // the catalogue entry is found by id and the language entry by label.
            if (GetMenuItemID(system, i) == IDM_OPEN_CATALOGUE) {
                item = i;
                EXPECT_EQ(std::wstring_view(label), L"Open Catalogue...");
            }
            if (std::wstring_view(label) == L"Language / \x8BED\x8A00") language = i;
        }
        EXPECT_NE(item, -1) << "no Open Catalogue in the system menu";
        EXPECT_EQ(item + 1, language) << "Open Catalogue is not right above the language";

        dialog.OpenCataloguePath(catalogue);
        const std::wstring log = TextOf(GetDlgItem(dialog.page(Page::Download), idc::LogText));
        EXPECT_NE(log.find(c.log), std::wstring::npos) << Narrow(log);
        DestroyWindow(main);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\QUORVANTI\\Gimbal Tool", L"TrustedKey");
}

// The system's names come first, in their own order, and then the extra ones not yet listed.
// "COM3" is in both lists and appears once, so "COM12" ends up second although it was the first
// extra.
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
    // The goal sizes are in twips, 1440 to the inch; at 96 pixels to the inch that is 15 per
    // pixel, so 307 * 15 = 4605 and 212 * 15 = 3180.
    const auto pict = rtf.find("{\\pict\\emfblip\\picw307\\pich212\\picwgoal4605\\pichgoal3180");
    ASSERT_NE(pict, std::string::npos) << rtf;
    EXPECT_LT(rtf.find("before"), pict);
    EXPECT_GT(rtf.find("after"), pict);
    // The closing brace is part of the search, so it also proves that the picture's group ends
    // right after its last byte. Without a picture, as checked next, no such group may be written
    // at all.
    EXPECT_NE(rtf.find("0100abff}"), std::string::npos) << "the picture's bytes in hex";
    EXPECT_EQ(BuildHelpRtf("before", {}, "after", "Tahoma").find("\\pict"), std::string::npos);
}

}  // namespace
}  // namespace gimbal::win
