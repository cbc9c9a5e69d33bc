// Drives gimbal-tool.exe from outside, as a user would, by the controls' own
// messages and the keyboard: finds the window by its title, checks its sizes
// and every control's place against the dialog tables, follows a COM port
// that comes and goes, opens the port, downloads a firmware file (every way
// of closing asks while it runs, and No lets it finish), presses Enter on
// every calibration button, reads the versions and the accelerometer, opens
// and closes the help panel, opens About from the system menu, and
// photographs each page in English and Chinese.
//   gimbal-gui-driver.exe PORT FIRMWARE SHOT_DIR
// Prints one line per check; exits 1 at the first failure.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/gimbal-tool-win/win32.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/res/dialog_layout.h"

namespace {

using gimbal::win::Narrow;
using gimbal::win::Widen;
namespace layout = gimbal::layout;

int g_checks = 0;

[[noreturn]] void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stdout, "FAIL: ");
    std::vfprintf(stdout, format, args);
    std::fprintf(stdout, "\n");
    va_end(args);
    std::fflush(stdout);
    std::exit(1);
}

void Pass(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stdout, "ok: ");
    std::vfprintf(stdout, format, args);
    std::fprintf(stdout, "\n");
    va_end(args);
    std::fflush(stdout);
    ++g_checks;
}

// Lets the tool work; the driver's own windows need no messages.
void Wait(int ms) {
    Sleep(static_cast<DWORD>(ms));
}

// Polls `ready` every 50 ms for up to `seconds`.
template <typename F>
bool WaitFor(F ready, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
        if (ready()) return true;
        Wait(50);
    }
    return ready();
}

std::string Text(HWND control) {
    wchar_t buffer[8192] = {};
    SendMessageW(control, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buffer));
    return Narrow(buffer);
}

// ---------------------------------------------------------- dialog units

// The tool's templates use one font; a template of our own with the same
// font gives the same dialog units.
class Units {
  public:
    Units() {
        std::vector<WORD> t;
        auto dword = [&t](DWORD v) {
            t.push_back(LOWORD(v));
            t.push_back(HIWORD(v));
        };
        dword(DS_SETFONT | DS_FIXEDSYS | WS_POPUP);  // style
        dword(0);                                    // extended style
        t.push_back(0);                              // no controls
        for (int i = 0; i < 4; ++i) t.push_back(0);  // x, y, cx, cy
        t.push_back(0);                              // no menu
        t.push_back(0);                              // default class
        t.push_back(0);                              // no title
        t.push_back(static_cast<WORD>(layout::kFontPoints));
        for (wchar_t c : Widen(layout::kFontFace)) t.push_back(c);
        t.push_back(0);
        dialog_ = CreateDialogIndirectW(
            GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.data()), nullptr,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
        if (dialog_ == nullptr) Fail("cannot make a dialog to measure dialog units");
    }
    // A control's pixel rectangle, as the dialog manager places it.
    RECT Place(const layout::Control& c) const {
        RECT origin = {c.x, c.y, c.width, c.height};
        MapDialogRect(dialog_, &origin);
        return {origin.left, origin.top, origin.left + origin.right, origin.top + origin.bottom};
    }
    int X(int dlu) const {
        RECT r = {0, 0, dlu, 0};
        MapDialogRect(dialog_, &r);
        return r.right;
    }
    int Y(int dlu) const {
        RECT r = {0, 0, 0, dlu};
        MapDialogRect(dialog_, &r);
        return r.bottom;
    }

  private:
    HWND dialog_ = nullptr;
};

// ------------------------------------------------------------ the windows

HWND g_main = nullptr;
HWND g_pages[3] = {};  // 107, 108, 109

HWND Page(int template_id) {
    return g_pages[template_id - layout::kDownloadPage];
}
HWND Item(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) Fail("control %d is missing", id);
    return control;
}

void FindPages() {
    HWND tab = Item(g_main, 1013);
    // The pages are the tab control's child dialogs; each is told by a
    // control that only it has.
    for (HWND child = GetWindow(tab, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, 1005) && GetDlgItem(child, 1006) && GetDlgItem(child, 1003) &&
            GetDlgItem(child, 1028) == nullptr && GetDlgItem(child, 1018) == nullptr)
            g_pages[0] = child;
        else if (GetDlgItem(child, 1018))
            g_pages[1] = child;
        else if (GetDlgItem(child, 1028))
            g_pages[2] = child;
    }
    for (HWND p : g_pages)
        if (p == nullptr) Fail("the three pages are not all in the tab control");
}

SIZE WindowSize(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// The control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CheckLayout(const Units& units, HWND dialog, const layout::Dialog& d) {
    int checked = 0;
    for (const layout::Control& c : d.controls) {
        if (c.id < 0) continue;
        HWND control = Item(dialog, c.id);
        RECT want = units.Place(c);
        RECT got = PlaceOf(control);
        if (c.kind == layout::Kind::ComboBox) {
            // A drop-down list's template height is its open list's.
            want.bottom = got.bottom;
        }
        if (std::memcmp(&want, &got, sizeof want) != 0)
            Fail("template %d control %d at %ld,%ld-%ld,%ld, table says %ld,%ld-%ld,%ld", d.id,
                 c.id, got.left, got.top, got.right, got.bottom, want.left, want.top, want.right,
                 want.bottom);
        ++checked;
    }
    Pass("template %d: %d controls where the table puts them", d.id, checked);
}

void Click(HWND dialog, int id) {
    PostMessageW(Item(dialog, id), BM_CLICK, 0, 0);
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// A key as the keyboard gives it to the control with the focus.
void PressKey(HWND control, WPARAM key) {
    PostMessageW(control, WM_KEYDOWN, key, 0x00000001);
    PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// The firmware page's path display, an edit box that stays enabled while an
// upgrade runs, with the focus.
HWND FocusOnPath() {
    HWND path = Item(g_pages[0], 1003);
    SendMessageW(g_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(path), TRUE);
    if (!WaitFor([&] { return FocusOf(g_main) == path; }, 5))
        Fail("the path display does not take the focus");
    return path;
}

// Enter on a control: the tool's dialog manager moves the focus there first.
void EnterOn(HWND dialog, int id) {
    HWND control = Item(dialog, id);
    SendMessageW(g_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!WaitFor([&] { return FocusOf(g_main) == control; }, 5))
        Fail("control %d of %p does not take the focus", id, static_cast<void*>(dialog));
    PressKey(control, VK_RETURN);
}

void ExpectText(HWND control, const std::string& want, double seconds, const char* what) {
    if (!WaitFor([&] { return Text(control) == want; }, seconds))
        Fail("%s reads \"%s\", want \"%s\"", what, Text(control).c_str(), want.c_str());
    Pass("%s reads \"%s\"", what, want.c_str());
}

// A top-level dialog of the tool's process owned by the main window.
HWND OwnedDialog() {
    struct Search {
        HWND found;
    } search{nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(w, cls, 32);
            if (GetWindow(w, GW_OWNER) == g_main && IsWindowVisible(w) &&
                std::wstring_view(cls) == L"#32770") {
                reinterpret_cast<Search*>(p)->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A message box or dialog the test did not ask for ends the run with its text.
void NoMessageBox(const char* after) {
    if (HWND box = OwnedDialog()) {
        std::string text;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            text += Text(c) + " | ";
        Fail("after %s a box is open: %s: %s", after, Text(box).c_str(), text.c_str());
    }
}

void SelectTab(int index) {
    HWND tab = Item(g_main, 1013);
    // The tab control's own keys: arrows move the selection and notify.
    for (int guard = 0; guard < 4; ++guard) {
        const auto now = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
        if (now == index) break;
        const WPARAM key = now < index ? VK_RIGHT : VK_LEFT;
        PostMessageW(tab, WM_KEYDOWN, key, 1);
        PostMessageW(tab, WM_KEYUP, key, 0xC0000001);
        WaitFor([&] { return SendMessageW(tab, TCM_GETCURSEL, 0, 0) != now; }, 5);
    }
    if (!WaitFor([&] { return IsWindowVisible(g_pages[index]); }, 5))
        Fail("tab %d selected, but its page is not shown", index);
    Wait(300);
}

// ------------------------------------------------------------- pictures

// Brings the end of step 6, where the picture stands, into the help panel.
void ScrollHelpToPicture() {
    HWND panel = Item(g_main, 1035);
    for (int page = 0; page < 2; ++page) PostMessageW(panel, WM_VSCROLL, SB_PAGEDOWN, 0);
    Wait(300);
}

COLORREF ScreenPixel(HWND control, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(control, &p);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// The main window's pixels as a 24-bit BMP file.
void Shoot(const std::string& dir, const char* name) {
    Wait(400);
    RECT r;
    GetWindowRect(g_main, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) *
                                      static_cast<std::size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    const std::string path = dir + "\\" + name + ".bmp";
    FILE* out = _wfopen(Widen(path).c_str(), L"wb");
    if (out == nullptr) Fail("cannot write %s", path.c_str());
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
    Pass("picture %s", name);
}

}  // namespace

// wmain: the firmware's folder may be named in Chinese.
int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gimbal-gui-driver PORT FIRMWARE SHOT_DIR\n");
        return 2;
    }
    const std::string port = Narrow(argv[1]);
    const std::string firmware = Narrow(argv[2]);
    const std::string shots = Narrow(argv[3]);
    const Units units;

    // ---- The window, found by its title.
    const std::wstring title = L"QUORVANTI Gimbal Tool for Windows V3.0.8";
    if (!WaitFor([&] { return (g_main = FindWindowW(nullptr, title.c_str())) != nullptr; }, 60))
        Fail("no window titled \"%s\"", Narrow(title).c_str());
    Wait(500);
    Pass("window found by its title");
    FindPages();

    for (const layout::Dialog& d : layout::Dialogs()) {
        if (d.id == layout::kMainDialog) CheckLayout(units, g_main, d);
        if (d.id >= layout::kDownloadPage && d.id <= layout::kCalibrBottonPage)
            CheckLayout(units, Page(d.id), d);
    }

    // ---- Sizes: wide is the template's 475 x 185 units; narrow ends at the
    // separator's right edge.
    RECT frame = {0, 0, units.X(475), units.Y(185)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(g_main, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(g_main, GWL_EXSTYLE)));
    const SIZE wide = {frame.right - frame.left, frame.bottom - frame.top};
    const SIZE narrow = {-frame.left + units.X(235) + units.X(1), wide.cy};
    auto expect_size = [&](SIZE want, const char* what) {
        if (!WaitFor(
                [&] {
                    const SIZE got = WindowSize(g_main);
                    return got.cx == want.cx && got.cy == want.cy;
                },
                5))
            Fail("%s window is %ldx%ld, want %ldx%ld", what, WindowSize(g_main).cx,
                 WindowSize(g_main).cy, want.cx, want.cy);
        Pass("%s window is %ldx%ld pixels", what, want.cx, want.cy);
    };
    expect_size(narrow, "narrow");
    ExpectText(Item(Page(109), 1028), "Help>>", 1, "Help button");

    // ---- Hot-plug: a COM name the system adds is listed and selected at
    // once; when it goes, it leaves the list.
    {
        HWND list = Item(g_main, 1000);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            Fail("cannot open the registry's port list");
        const wchar_t plugged[] = L"COM77";
        const wchar_t* device = L"\\Device\\GimbalDriverTest";
        RegSetValueExW(key, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(plugged),
                       sizeof plugged);
        PostMessageW(g_main, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        ExpectText(list, "COM77", 5, "port list after COM77 appeared");
        RegDeleteValueW(key, device);
        RegCloseKey(key);
        PostMessageW(g_main, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        if (!WaitFor(
                [&] {
                    return SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(plugged)) == CB_ERR;
                },
                5))
            Fail("COM77 stays in the list after it went away");
        Pass("COM77 left the list when it went away");
    }

    // ---- Open the port linked to the simulated gimbal.
    HWND ports = Item(g_main, 1000);
    const LRESULT entry = SendMessageW(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(Widen(port).c_str()));
    if (entry == CB_ERR) Fail("%s is not in the port list", port.c_str());
    SendMessageW(ports, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    EnterOn(g_main, 1014);
    Wait(500);
    NoMessageBox("Open Serial");
    ExpectText(Item(g_main, 1014), "Close Serial", 5, "Open Serial button");
    if (IsWindowEnabled(ports)) Fail("the port list is enabled while the port is open");

    // ---- Open File, through the file dialog.
    EnterOn(Page(107), 1004);
    HWND open = nullptr;
    if (!WaitFor([&] { return (open = OwnedDialog()) != nullptr; }, 20))
        Fail("Open File showed no file dialog");
    Pass("file dialog \"%s\" open", Text(open).c_str());
    Wait(500);
    HWND name = GetDlgItem(open, 1148);  // the file name box
    if (name == nullptr) name = GetDlgItem(open, 1152);
    if (name == nullptr) Fail("the file dialog has no file name box");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(firmware).c_str()));
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!WaitFor([&] { return !IsWindow(open); }, 20)) Fail("the file dialog did not close");
    ExpectText(Item(Page(107), 1003), firmware, 10, "path display");
    NoMessageBox("Open File");

    // ---- Download; every way of closing the window asks while it runs, and
    // No leaves it running to the end.
    EnterOn(Page(107), 1005);
    HWND log = Item(Page(107), 1008);
    if (!WaitFor([&] { return !IsWindowEnabled(Item(g_main, 1013)); }, 10))
        Fail("Download did not start an upgrade");
    const struct {
        const char* way;
        void (*close)();
    } ways[] = {
        {"the close box", [] { PostMessageW(g_main, WM_CLOSE, 0, 0); }},
        {"Alt+F4 and the system menu's Close",
         [] { PostMessageW(g_main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape", [] { PressKey(FocusOnPath(), VK_ESCAPE); }},
        {"Enter away from a push button", [] { PressKey(FocusOnPath(), VK_RETURN); }},
    };
    for (const auto& w : ways) {
        w.close();
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = OwnedDialog()) != nullptr; }, 10))
            Fail("%s closed no question while the upgrade runs", w.way);
        std::string text;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) text += Text(c);
        if (text.find("The gimbal's board is being written.") == std::string::npos)
            Fail("%s asked \"%s\"", w.way, text.c_str());
        PostMessageW(Item(box, IDNO), BM_CLICK, 0, 0);
        if (!WaitFor([&] { return !IsWindow(box); }, 10)) Fail("No did not close the question");
        if (!IsWindow(g_main) || IsWindowEnabled(Item(g_main, 1013)))
            Fail("after No to %s the upgrade does not run on", w.way);
        Pass("%s asks first; No keeps the upgrade running", w.way);
    }
    if (!WaitFor(
            [&] {
                return Text(log).find("Firmware upgrade Complete") != std::string::npos ||
                       OwnedDialog() != nullptr;
            },
            240))
        Fail("no completion in the log: %s", Text(log).c_str());
    NoMessageBox("Download");
    if (Text(log).find("Firmware upgrade Complete") == std::string::npos)
        Fail("the log does not say the upgrade is complete: %s", Text(log).c_str());
    for (const char* board : {"ID3 Upgrade", "ID2 Upgrade", "ID1 Upgrade"})
        if (Text(log).find(board) == std::string::npos) Fail("the log lacks \"%s\"", board);
    HWND progress = Item(Page(107), 1006);
    const auto position = static_cast<int>(SendMessageW(progress, PBM_GETPOS, 0, 0));
    const auto high = static_cast<int>(SendMessageW(progress, PBM_GETRANGE, FALSE, 0));
    if (position != high || high <= 0)
        Fail("progress at %d of %d after the upgrade", position, high);
    Pass("upgrade complete: three boards in the log, progress %d of %d", position, high);
    if (!IsWindowEnabled(Item(g_main, 1013))) Fail("the tab control stayed disabled");
    Shoot(shots, "win-firmware-en");

    // ---- Enter on each calibration button runs that button's command and
    // no other (a page's id reaching the main window would be Search Serial,
    // Open Serial or nothing): each reply has a status text of its own.
    HWND ports_list = Item(g_main, 1000);
    const LRESULT port_entry = SendMessageW(ports_list, CB_GETCURSEL, 0, 0);
    const struct {
        int tab;
        int id;
        const char* status;
    } buttons[] = {
        {1, 1002, "Initialize Gyro success"},
        {1, 1003, "Calibration Acc success"},
        {1, 1005, "Reset Parameters success"},
        {1, 1019, "Save All success"},
        {1, 1018, "Firmware Ver."},
        {2, 1002, "Up calibrate successfully"},
        {2, 1004, "Down calibrate successfully"},
        {2, 1005, "Left calibrate successfully"},
        {2, 1007, "Right calibrate successfully"},
        {2, 1006, "Save joystick value successfully"},
        {1, 1004, "Read Acc success"},
    };
    for (const auto& b : buttons) {
        if (SendMessageW(Item(g_main, 1013), TCM_GETCURSEL, 0, 0) != b.tab) SelectTab(b.tab);
        HWND page = g_pages[b.tab];
        HWND line = Item(page, 1008);
        SendMessageW(line, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        EnterOn(page, b.id);
        if (!WaitFor([&] { return Text(line).find(b.status) != std::string::npos; }, 10))
            Fail("Enter on button %d of tab %d: status reads \"%s\", want \"%s\"", b.id, b.tab,
                 Text(line).c_str(), b.status);
        NoMessageBox("Enter on a calibration button");
        if (SendMessageW(ports_list, CB_GETCURSEL, 0, 0) != port_entry ||
            Text(Item(g_main, 1014)) != "Close Serial")
            Fail("Enter on button %d of tab %d touched the serial bar", b.id, b.tab);
        Pass("Enter on button %d of tab %d: \"%s\" alone", b.id, b.tab, Text(line).c_str());
    }
    HWND status = Item(Page(108), 1008);
    Wait(500);
    for (int id : {1012, 1013, 1014}) {
        HWND box = Item(Page(108), id);
        if (Text(box).empty()) Fail("accelerometer box %d is empty", id);
        const COLORREF colour = ScreenPixel(box, 2, 3);
        if (colour != RGB(0, 255, 0))
            Fail("accelerometer box %d (\"%s\") is %06lx, not green", id, Text(box).c_str(),
                 static_cast<unsigned long>(colour));
    }
    Pass("accelerometer %s, %s, %s, all three boxes green", Text(Item(Page(108), 1012)).c_str(),
         Text(Item(Page(108), 1013)).c_str(), Text(Item(Page(108), 1014)).c_str());
    EnterOn(Page(108), 1018);
    if (!WaitFor([&] { return Text(status).find("Firmware Ver.") != std::string::npos; }, 10))
        Fail("no version reply: status reads \"%s\"", Text(status).c_str());
    {
        const std::string text = Text(status);
        if (text.find("Hardware Ver.") == std::string::npos)
            Fail("the hardware version is missing: \"%s\"", text.c_str());
        // Both versions on the status line's one line: the text fits its width.
        HDC dc = GetDC(status);
        HFONT font =
            CreateFontW(-MulDiv(layout::kFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                        FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
        HGDIOBJ old = SelectObject(dc, font);
        std::wstring shown = Widen(text);
        SIZE extent = {};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(status, dc);
        RECT box;
        GetClientRect(status, &box);
        if ((GetWindowLongW(status, GWL_STYLE) & SS_CENTERIMAGE) == 0)
            Fail("the status line is not a single-line static");
        if (extent.cx > box.right) Fail("\"%s\" is wider than the status line", text.c_str());
        Pass("status line shows both versions on one line: \"%s\"", text.c_str());
    }
    Shoot(shots, "win-attitude-en");

    // ---- Joystick page: Middle, Help>> and Help<<.
    SelectTab(2);
    EnterOn(Page(109), 1003);
    ExpectText(Item(Page(109), 1008), "Middle calibrate successfully", 10, "joystick status line");
    if (Text(Item(Page(109), 1030)).empty() || Text(Item(Page(109), 1031)).empty())
        Fail("Middle filled no values");
    Pass("Middle readings %s and %s", Text(Item(Page(109), 1030)).c_str(),
         Text(Item(Page(109), 1031)).c_str());
    Shoot(shots, "win-joystick-en");
    EnterOn(Page(109), 1028);
    expect_size(wide, "wide");
    ExpectText(Item(Page(109), 1028), "Help<<", 2, "Help button");
    if (Text(Item(g_main, 1035)).find("7.Finally") == std::string::npos)
        Fail("the help panel lacks step 7");
    ScrollHelpToPicture();
    Shoot(shots, "win-joystick-help-en");
    Click(Page(109), 1028);
    expect_size(narrow, "narrow");
    ExpectText(Item(Page(109), 1028), "Help>>", 2, "Help button");

    // ---- About, as the system menu's item sends it.
    PostMessageW(g_main, WM_SYSCOMMAND, 0x0010, 0);
    HWND about = nullptr;
    if (!WaitFor([&] { return (about = OwnedDialog()) != nullptr; }, 10))
        Fail("the About box did not open");
    if (Text(about) != "关于 Zevra Fireware update")
        Fail("the About box is titled \"%s\"", Text(about).c_str());
    Pass("About box \"%s\" open", Text(about).c_str());
    PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    if (!WaitFor([&] { return !IsWindow(about); }, 10)) Fail("OK did not close the About box");
    Pass("About box closed by its OK button");

    // ---- Chinese, through the system menu's "Language / 语言" item.
    HWND language = Item(g_main, 1024);
    if (IsWindowVisible(language)) Fail("the language selector is visible");
    PostMessageW(g_main, WM_SYSCOMMAND, gimbal::IDM_LANGUAGE_CHINESE, 0);
    ExpectText(Item(Page(109), 1028), "帮助>>", 5, "Help button in Chinese");
    ExpectText(Item(g_main, 1014), "关闭串口", 5, "Close Serial in Chinese");
    Shoot(shots, "win-joystick-zh");
    Click(Page(109), 1028);
    expect_size(wide, "wide");
    ScrollHelpToPicture();
    Shoot(shots, "win-joystick-help-zh");
    SelectTab(1);
    expect_size(narrow, "narrow after a tab change");
    Click(Page(108), 1004);
    Wait(1000);
    Click(Page(108), 1018);
    WaitFor([&] { return Text(status).find("Ver") != std::string::npos; }, 10);
    Shoot(shots, "win-attitude-zh");
    SelectTab(0);
    Shoot(shots, "win-firmware-zh");

    // ---- Escape ends the tool.
    PostMessageW(Item(g_main, 1013), WM_KEYDOWN, VK_ESCAPE, 1);
    if (!WaitFor([&] { return !IsWindow(g_main); }, 10)) Fail("the window did not close");
    Pass("window closed");
    std::printf("%d passed, 0 failed\n", g_checks);
    return 0;
}
