// Drives gimbal-tool.exe from outside, as a user would: keys and clicks go
// through the system's input queue (the system menu, Alt+Space, Tab,
// Ctrl+Tab, Space, Enter, Escape, Alt+F4, the caption's buttons), the rest
// by the controls' own messages. Finds the window by its title, checks its
// sizes, every control's place against the dialog tables and the frames at
// the screen's scale, follows a COM port that comes and goes, opens the
// port, downloads a firmware file by Space on Download (every way of closing
// asks while it runs, No lets it finish and leaves the focus where it was),
// presses Enter on every calibration button, reads the versions and the
// accelerometer, opens and closes the help panel, opens About and picks the
// languages from the system menu, and photographs each page. A later start
// ("again") checks the language it starts in and the file of its command
// line, and photographs each page in both languages at that scale. A
// catalogue run opens a release catalogue from the system menu (or finds the
// one of the command line) and downloads the file the tool chose for the
// gimbal.
//   gimbal-gui-driver.exe full PORT FIRMWARE SHOT_DIR
//   gimbal-gui-driver.exe again en|zh FIRMWARE legal|illegal SHOT_DIR
//   gimbal-gui-driver.exe catalogue menu|command-line PORT CATALOGUE CHOSEN NOTES SHOT_DIR
// Prints one line per check; exits 1 at the first failure.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "apps/gimbal-tool-win/win32.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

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
    HWND dialog() const { return dialog_; }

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

// Every control where the table puts it; on a page, cut to the page where
// the table reaches past its edge.
void CheckLayout(const Units& units, HWND dialog, const layout::Dialog& d) {
    int checked = 0;
    RECT page;
    GetClientRect(dialog, &page);
    for (const layout::Control& c : d.controls) {
        if (c.id < 0) continue;
        HWND control = Item(dialog, c.id);
        RECT want = units.Place(c);
        if (d.child) IntersectRect(&want, &want, &page);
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

// The tab headers as the tab control lays them out with this font and these
// texts: a tab control of our own, on the dialog that gives the same units.
int HeadersBottom(const Units& units, HWND measure, const std::vector<std::wstring>& texts) {
    const layout::Control* tab_place = layout::FindControl(layout::kMainDialog, 1013);
    const RECT r = units.Place(*tab_place);
    HWND tab = CreateWindowExW(
        0, WC_TABCONTROLW, L"", WS_CHILD | TCS_MULTILINE | TCS_RAGGEDRIGHT | WS_TABSTOP, 0, 0,
        r.right - r.left, r.bottom - r.top, measure, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tab, WM_SETFONT, static_cast<WPARAM>(SendMessageW(measure, WM_GETFONT, 0, 0)),
                 FALSE);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(texts[i].c_str());
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    int bottom = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        RECT item;
        SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        bottom = std::max<int>(bottom, item.bottom);
    }
    DestroyWindow(tab);
    return bottom;
}

// The frames at this screen's scale: the pages start below the tab headers,
// lie inside the tab control, and no control of a page reaches past the
// page's edge (a frame cut on the right); the tab control ends left of the
// narrow window's edge.
void CheckFrames(const Units& units, gimbal::Language language) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    std::vector<std::wstring> texts;
    for (const gimbal::StringId id : layout::kTabTexts)
        texts.push_back(Widen(gimbal::LoadString(id, language)));
    const int headers = HeadersBottom(units, units.dialog(), texts);
    HWND tab = Item(g_main, 1013);
    RECT tab_client;
    GetClientRect(tab, &tab_client);
    for (HWND page : g_pages) {
        const RECT at = PlaceOf(page);
        if (at.top <= headers)
            Fail("at %d dpi a page starts at y=%ld, on the tab headers that end at %d", dpi, at.top,
                 headers);
        if (at.left < 1 || at.right > tab_client.right - 1 || at.bottom > tab_client.bottom - 1)
            Fail("at %d dpi a page (%ld,%ld-%ld,%ld) covers the tab control's border (%ld x %ld)",
                 dpi, at.left, at.top, at.right, at.bottom, tab_client.right, tab_client.bottom);
        RECT inside;
        GetClientRect(page, &inside);
        for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const RECT r = PlaceOf(c);
            if (r.left < 0 || r.top < 0 || r.right > inside.right || r.bottom > inside.bottom)
                Fail("at %d dpi control %d (%ld,%ld-%ld,%ld) reaches past its page (%ld x %ld)",
                     dpi, GetDlgCtrlID(c), r.left, r.top, r.right, r.bottom, inside.right,
                     inside.bottom);
        }
    }
    RECT separator = PlaceOf(Item(g_main, 1036));
    if (PlaceOf(tab).right > separator.left)
        Fail("at %d dpi the tab control runs past the separator", dpi);
    Pass(
        "at %d dpi: pages below the headers (y %d), inside the tab control, nothing past a "
        "page's edge",
        dpi, headers);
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

// A window as a failure names it: its class and control id.
std::string Describe(HWND w) {
    if (w == nullptr) return "nothing";
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    return Narrow(cls) + " " + std::to_string(GetDlgCtrlID(w)) +
           (w == g_main ? " (the main window)" : "");
}

// ---------------------------------------------------------- real input

// Keys and clicks through the system's input queue, as a keyboard and a
// mouse give them: they go to the window in front, to the control with the
// focus, through the tool's message loop and its menus.
void Key(WORD key, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void Type(WORD key, std::initializer_list<WORD> held = {}) {
    for (WORD h : held) Key(h, true);
    Key(key, true);
    Key(key, false);
    for (auto h = std::rbegin(held); h != std::rend(held); ++h) Key(*h, false);
    Wait(150);
}

void ClickAt(POINT at) {
    SetCursorPos(at.x, at.y);
    Wait(100);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof input[0]);
    Wait(200);
}

// The window's caption, where a click brings it to the front.
void BringToFront() {
    RECT r;
    GetWindowRect(g_main, &r);
    const int frame = GetSystemMetrics(SM_CYFIXEDFRAME);
    ClickAt({(r.left + r.right) / 2, r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2});
    if (!WaitFor([] { return GetForegroundWindow() == g_main; }, 5))
        Fail("a click on the caption does not bring the window to the front");
}

// The open menus of the system menu: popup windows of the menu class.
std::vector<HWND> OpenMenus() {
    std::vector<HWND> menus;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(w, cls, 32);
            if (IsWindowVisible(w) && std::wstring_view(cls) == L"#32768")
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&menus));
    return menus;
}

void ExpectMenus(std::size_t count, const char* after) {
    if (!WaitFor([count] { return OpenMenus().size() == count; }, 5))
        Fail("after %s %zu menus are open, want %zu", after, OpenMenus().size(), count);
}

enum class MenuOpen { alt_space, click_on_icon };

// Opens the system menu as a user does: Alt+Space, or a click on the icon at
// the left of the caption.
void OpenSystemMenu(MenuOpen how) {
    BringToFront();
    if (how == MenuOpen::alt_space) {
        Type(VK_SPACE, {VK_MENU});
    } else {
        RECT r;
        GetWindowRect(g_main, &r);
        const int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        ClickAt({r.left + frame + caption / 2,
                 r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + caption / 2});
    }
    ExpectMenus(1, how == MenuOpen::alt_space ? "Alt+Space" : "a click on the icon");
}

enum class ItemPick { keys, click };

// "Language / 语言", the item above About at the menu's end: End, Up, and
// Right opens its submenu, English first and 中文 second. Then Enter on the
// one wanted, or a click on it (the submenu's two items share its height).
void PickLanguage(MenuOpen open, ItemPick pick, bool chinese) {
    OpenSystemMenu(open);
    Type(VK_END);
    Type(VK_UP);
    Type(VK_RIGHT);
    ExpectMenus(2, "Right on \"Language / 语言\"");
    if (pick == ItemPick::keys) {
        if (chinese) Type(VK_DOWN);
        Type(VK_RETURN);
    } else {
        std::vector<HWND> menus = OpenMenus();
        // The submenu opens beside the system menu: the one further right.
        RECT a, b;
        GetWindowRect(menus[0], &a);
        GetWindowRect(menus[1], &b);
        const RECT sub = a.left > b.left ? a : b;
        const int border = GetSystemMetrics(SM_CYEDGE) + 1;
        const int inner = sub.bottom - sub.top - 2 * border;
        ClickAt(
            {(sub.left + sub.right) / 2, sub.top + border + (chinese ? inner * 3 / 4 : inner / 4)});
    }
    ExpectMenus(0, "the pick");
}

// Where a key goes: the control with the focus, or the main window when
// none has it (while an upgrade runs the pages are disabled, and so is the
// button that had the focus).
HWND KeyTarget() {
    HWND focus = FocusOf(g_main);
    return focus != nullptr ? focus : g_main;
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

// The file dialog that `action` opens: `path` typed into its name box and
// Open pressed, as a user who knows the path does.
void ChooseInFileDialog(const char* action, const char* origin, const std::string& path) {
    HWND open = nullptr;
    if (!WaitFor([&] { return (open = OwnedDialog()) != nullptr; }, 20))
        Fail("%s showed no file dialog", action);
    Pass("file dialog \"%s\" open%s", Text(open).c_str(), origin);
    Wait(500);
    HWND name = GetDlgItem(open, 1148);  // the file name box
    if (name == nullptr) name = GetDlgItem(open, 1152);
    if (name == nullptr) Fail("the file dialog has no file name box");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(path).c_str()));
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!WaitFor([&] { return !IsWindow(open); }, 20)) Fail("the file dialog did not close");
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

// The window, found by its title, with every control where the tables put
// it and the frames whole at this screen's scale.
void FindTheWindow(const Units& units, gimbal::Language language) {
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
    CheckFrames(units, language);
}

// The labels that tell the language the window shows.
void ExpectLanguage(gimbal::Language language, const char* why) {
    const auto text = [language](gimbal::StringId id) {
        return std::string(gimbal::LoadString(id, language));
    };
    ExpectText(Item(Page(107), 1004), text(gimbal::StringId::open_file), 5, why);
    ExpectText(Item(Page(109), 1028), text(gimbal::StringId::help_hidden), 5, why);
}

void CloseByEscape() {
    BringToFront();
    Type(VK_ESCAPE);
    if (!WaitFor([&] { return !IsWindow(g_main); }, 10)) Fail("Escape did not close the window");
    Pass("window closed by Escape");
}

// A later start: the language it starts in (the one chosen last, or --lang's),
// the firmware file of its command line opened (or refused) as Open File
// would, the frames at this scale, the pages photographed, then the other
// language picked from the system menu and the pages photographed again.
int StartedAgain(const Units& units, gimbal::Language language, const std::string& file, bool legal,
                 const std::string& shots) {
    FindTheWindow(units, language);
    ExpectLanguage(language, "the label at start");
    HWND log = Item(Page(107), 1008);
    // The log's line for the file, as the log box shows it: the version
    // line's words before its figures, or the refusal.
    std::string line(gimbal::LoadString(
        legal ? gimbal::StringId::versions : gimbal::StringId::illegal_file, language));
    line = line.substr(0, line.find('%'));
    std::string want;
    for (const char c : line) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ExpectText(Item(Page(107), 1003), legal ? file : "", 10, "path display after the command line");
    if (!WaitFor([&] { return Text(log).find(want) != std::string::npos; }, 5))
        Fail("the log lacks \"%s\": %s", line.c_str(), Text(log).c_str());
    Pass(legal ? "the command line's file opened with its versions in the log"
               : "the command line's illegal file refused as Open File refuses it");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const gimbal::Language other = language == gimbal::Language::English
                                       ? gimbal::Language::Chinese
                                       : gimbal::Language::English;
    for (const gimbal::Language shown : {language, other}) {
        if (shown != language) {
            PickLanguage(MenuOpen::alt_space, ItemPick::keys, shown == gimbal::Language::Chinese);
            ExpectLanguage(shown, "the label after the pick");
            CheckFrames(units, shown);
        }
        const char* lang = shown == gimbal::Language::English ? "en" : "zh";
        const char* names[] = {"firmware", "attitude", "joystick"};
        for (int tab = 0; tab < 3; ++tab) {
            SelectTab(tab);
            Shoot(shots, (std::string("win-") + names[tab] + "-" + lang + "-" +
                          std::to_string(dpi) + "dpi")
                             .c_str());
        }
        Click(Page(109), 1028);
        Wait(500);
        Shoot(
            shots,
            (std::string("win-joystick-help-") + lang + "-" + std::to_string(dpi) + "dpi").c_str());
        SelectTab(0);
    }
    CloseByEscape();
    std::printf("%d passed, 0 failed\n", g_checks);
    return 0;
}

int FullRun(const Units& units, const std::string& port, const std::string& firmware,
            const std::string& shots) {
    FindTheWindow(units, gimbal::Language::English);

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
    ChooseInFileDialog("Open File", "", firmware);
    ExpectText(Item(Page(107), 1003), firmware, 10, "path display");
    NoMessageBox("Open File");

    // ---- Download by Space on the focused button, pressed twice: the second
    // press finds the button disabled with Open File (they look it), and the
    // one upgrade runs on.
    BringToFront();
    SendMessageW(g_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(Page(107), 1004)), TRUE);
    Wait(200);
    Type(VK_TAB);
    HWND download = Item(Page(107), 1005);
    if (!WaitFor([&] { return FocusOf(g_main) == download; }, 5))
        Fail("Tab from Open File does not reach Download: the focus is on %s",
             Describe(FocusOf(g_main)).c_str());
    Type(VK_SPACE);
    Type(VK_SPACE);
    HWND log = Item(Page(107), 1008);
    if (!WaitFor([&] { return !IsWindowEnabled(Item(g_main, 1013)); }, 10))
        Fail("Space on Download did not start an upgrade");
    Wait(500);
    const auto count = [&](const char* text) {
        int n = 0;
        const std::string all = Text(log);
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    };
    if (count("Start download firmware") != 1 || count("An upgrade is running") != 0)
        Fail("two presses of Space: the log reads %s", Text(log).c_str());
    if (IsWindowEnabled(download) || IsWindowEnabled(Item(Page(107), 1004)))
        Fail("Download or Open File is enabled while the upgrade runs");
    Pass("Space on Download started one upgrade; Download and Open File are disabled");
    Shoot(shots, "win-firmware-downloading-en");

    // Every way of closing the window asks while it runs; No leaves it
    // running, with the focus where it was, so the next key is heard.
    const auto caption_point = [](bool close_box) {
        RECT r;
        GetWindowRect(g_main, &r);
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        const int y = r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + caption / 2;
        const int x = r.right - GetSystemMetrics(SM_CXFIXEDFRAME) - caption / 2;
        return POINT{close_box ? x : (r.left + r.right) / 2, y};
    };
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"Escape", [] { Type(VK_ESCAPE); }},
        {"Enter away from a push button", [] { Type(VK_RETURN); }},
        {"the close box", [&] { ClickAt(caption_point(true)); }},
        {"Alt+F4", [] { Type(VK_F4, {VK_MENU}); }},
        {"the system menu's Close",
         [] {
             OpenSystemMenu(MenuOpen::alt_space);
             Type('C');
         }},
    };
    for (const auto& w : ways) {
        if (GetForegroundWindow() != g_main) Fail("the window is not in front before %s", w.way);
        HWND before = FocusOf(g_main);
        w.close();
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = OwnedDialog()) != nullptr; }, 10)) {
            wchar_t cls[64] = {};
            GetClassNameW(KeyTarget(), cls, 64);
            Fail("%s (to %s %d) brought no question while the upgrade runs", w.way,
                 Narrow(cls).c_str(), GetDlgCtrlID(KeyTarget()));
        }
        std::string text;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) text += Text(c);
        if (text.find("The gimbal's board is being written.") == std::string::npos)
            Fail("%s asked \"%s\"", w.way, text.c_str());
        PostMessageW(Item(box, IDNO), BM_CLICK, 0, 0);
        if (!WaitFor([&] { return !IsWindow(box); }, 10)) Fail("No did not close the question");
        if (!IsWindow(g_main) || IsWindowEnabled(Item(g_main, 1013)))
            Fail("after No to %s the upgrade does not run on", w.way);
        Wait(300);
        HWND after = FocusOf(g_main);
        // With the focused Download disabled, the focus was nowhere: the
        // window itself takes it, where Enter and Escape are heard.
        if (after != before && !(before == nullptr && after == g_main)) {
            wchar_t cls[64] = {};
            if (after != nullptr) GetClassNameW(after, cls, 64);
            Fail("after No to %s the focus is on %s %d, not where it was", w.way,
                 Narrow(cls).c_str(), after != nullptr ? GetDlgCtrlID(after) : 0);
        }
        Pass("%s asks first; No keeps the upgrade running and the focus where it was", w.way);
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

    // ---- Ctrl+Tab and Ctrl+Shift+Tab turn the pages round; the tab control
    // is a Tab stop after the serial bar.
    BringToFront();
    SelectTab(0);
    HWND tab = Item(g_main, 1013);
    for (const auto& [shift, want] :
         {std::pair{false, 1}, {false, 2}, {false, 0}, {true, 2}, {true, 1}, {true, 0}}) {
        if (shift)
            Type(VK_TAB, {VK_CONTROL, VK_SHIFT});
        else
            Type(VK_TAB, {VK_CONTROL});
        if (!WaitFor([&] { return IsWindowVisible(g_pages[want]); }, 5) ||
            SendMessageW(tab, TCM_GETCURSEL, 0, 0) != want)
            Fail("Ctrl+%sTab does not turn to page %d", shift ? "Shift+" : "", want);
    }
    Pass("Ctrl+Tab turns the pages 1, 2, 0 and Ctrl+Shift+Tab 2, 1, 0");
    SendMessageW(g_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(g_main, 1014)), TRUE);
    Wait(200);
    Type(VK_TAB);
    if (!WaitFor([&] { return FocusOf(g_main) == tab; }, 5))
        Fail("Tab from Open Serial does not reach the tab control but %s",
             Describe(FocusOf(g_main)).c_str());
    Type(VK_RIGHT);
    if (!WaitFor([&] { return IsWindowVisible(g_pages[1]); }, 5))
        Fail("Right on the focused tab control does not turn the page");
    Type(VK_TAB);
    if (!WaitFor([&] { return FocusOf(g_main) == Item(Page(108), 1015); }, 5))
        Fail("Tab from the tab control does not reach the attitude page's first box but %s",
             Describe(FocusOf(g_main)).c_str());
    Pass("Tab reaches the tab control after Open Serial, and the page after it");
    Type(VK_TAB, {VK_SHIFT});
    Type(VK_LEFT);
    if (!WaitFor([&] { return IsWindowVisible(g_pages[0]) && FocusOf(g_main) == tab; }, 5))
        Fail("Shift+Tab and Left do not turn back to the firmware page on the tab control");

    // ---- About, the last item of the system menu: Alt+Space, End, Enter.
    OpenSystemMenu(MenuOpen::alt_space);
    Type(VK_END);
    Type(VK_RETURN);
    HWND about = nullptr;
    if (!WaitFor([&] { return (about = OwnedDialog()) != nullptr; }, 10))
        Fail("the About box did not open");
    if (Text(about) != "关于 Zevra Fireware update")
        Fail("the About box is titled \"%s\"", Text(about).c_str());
    Pass("About box \"%s\" open", Text(about).c_str());
    PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    if (!WaitFor([&] { return !IsWindow(about); }, 10)) Fail("OK did not close the About box");
    Pass("About box closed by its OK button");

    // ---- The system menu's "Language / 语言", picked as a user picks it:
    // Chinese with Alt+Space and the keys, English with a click on the
    // caption's icon, the keys and a click on the item, Chinese again.
    HWND language = Item(g_main, 1024);
    if (IsWindowVisible(language)) Fail("the language selector is visible");
    SelectTab(2);
    PickLanguage(MenuOpen::alt_space, ItemPick::keys, true);
    ExpectText(Item(Page(109), 1028), "帮助>>", 5, "Help button in Chinese");
    ExpectText(Item(g_main, 1014), "关闭串口", 5, "Close Serial in Chinese");
    PickLanguage(MenuOpen::click_on_icon, ItemPick::click, false);
    ExpectText(Item(Page(109), 1028), "Help>>", 5, "Help button in English");
    ExpectText(Item(g_main, 1014), "Close Serial", 5, "Close Serial in English");
    PickLanguage(MenuOpen::click_on_icon, ItemPick::keys, true);
    ExpectText(Item(Page(109), 1028), "帮助>>", 5, "Help button in Chinese");
    CheckFrames(units, gimbal::Language::Chinese);
    Shoot(shots, "win-joystick-zh");
    Click(Page(109), 1028);
    expect_size(wide, "wide");
    ScrollHelpToPicture();
    Shoot(shots, "win-joystick-help-zh");
    // Wide, the help panel is a Tab stop after the page's last control.
    SendMessageW(g_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(Page(109), 1028)), TRUE);
    Wait(200);
    Type(VK_TAB);
    if (!WaitFor([&] { return FocusOf(g_main) == Item(g_main, 1035); }, 5))
        Fail("Tab from Help<< does not reach the help panel of the wide window but %s",
             Describe(FocusOf(g_main)).c_str());
    Pass("Tab reaches the help panel while the window is wide");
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
    CloseByEscape();
    std::printf("%d passed, 0 failed\n", g_checks);
    return 0;
}

// A release catalogue, opened on the command line (before the port opens)
// or from the system menu ("Open Catalogue...", the item above "Language /
// 语言") through its file dialog with the port open: the tool reads the
// gimbal's versions, shows the release chosen with its notes and puts its
// file into the Firmware Upgrade page, and Download upgrades the gimbal
// with it.
int CatalogueRun(const Units& units, bool from_menu, const std::string& port,
                 const std::string& catalogue, const std::string& chosen, const std::string& notes,
                 const std::string& shots) {
    FindTheWindow(units, gimbal::Language::English);
    HWND ports = Item(g_main, 1000);
    const LRESULT entry = SendMessageW(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(Widen(port).c_str()));
    if (entry == CB_ERR) Fail("%s is not in the port list", port.c_str());
    SendMessageW(ports, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    EnterOn(g_main, 1014);
    ExpectText(Item(g_main, 1014), "Close Serial", 5, "Open Serial button");
    NoMessageBox("Open Serial");

    if (from_menu) {
        OpenSystemMenu(MenuOpen::alt_space);
        Type(VK_END);
        Type(VK_UP);
        Type(VK_UP);
        Type(VK_RETURN);
        ExpectMenus(0, "Enter on \"Open Catalogue...\"");
        ChooseInFileDialog("Open Catalogue", " from the system menu", catalogue);
    }

    HWND log = Item(Page(107), 1008);
    ExpectText(Item(Page(107), 1003), chosen, 20, "path display after the catalogue's choice");
    if (!WaitFor([&] { return Text(log).find(notes) != std::string::npos; }, 10))
        Fail("the log lacks the release's notes \"%s\": %s", notes.c_str(), Text(log).c_str());
    NoMessageBox("the catalogue's choice");
    Pass("the chosen release's file is in the page, its notes in the log");
    const std::string how = from_menu ? "menu" : "command-line";
    Shoot(shots, ("win-catalogue-" + how + "-chosen-en").c_str());

    EnterOn(Page(107), 1005);
    if (!WaitFor(
            [&] {
                return Text(log).find("Firmware upgrade Complete") != std::string::npos ||
                       OwnedDialog() != nullptr;
            },
            240))
        Fail("no completion in the log: %s", Text(log).c_str());
    NoMessageBox("Download");
    Pass("Download upgraded the gimbal with the chosen file");
    Shoot(shots, ("win-catalogue-" + how + "-done-en").c_str());
    CloseByEscape();
    std::printf("%d passed, 0 failed\n", g_checks);
    return 0;
}

}  // namespace

// wmain: the firmware's folder may be named in Chinese.
//   gimbal-gui-driver full PORT FIRMWARE SHOT_DIR
//   gimbal-gui-driver again en|zh FIRMWARE legal|illegal SHOT_DIR
//   gimbal-gui-driver catalogue menu|command-line PORT CATALOGUE CHOSEN NOTES SHOT_DIR
int wmain(int argc, wchar_t** argv) {
    // The tool is aware of the screen's scale; so must its measurer be, or
    // the system would scale every place it reads.
    SetProcessDPIAware();
    const std::wstring_view mode = argc > 1 ? argv[1] : L"";
    if (mode == L"full" && argc == 5) {
        const Units units;
        return FullRun(units, Narrow(argv[2]), Narrow(argv[3]), Narrow(argv[4]));
    }
    if (mode == L"again" && argc == 6) {
        const Units units;
        const gimbal::Language language = std::wstring_view(argv[2]) == L"zh"
                                              ? gimbal::Language::Chinese
                                              : gimbal::Language::English;
        return StartedAgain(units, language, Narrow(argv[3]),
                            std::wstring_view(argv[4]) == L"legal", Narrow(argv[5]));
    }
    if (mode == L"catalogue" && argc == 8) {
        const Units units;
        return CatalogueRun(units, std::wstring_view(argv[2]) == L"menu", Narrow(argv[3]),
                            Narrow(argv[4]), Narrow(argv[5]), Narrow(argv[6]), Narrow(argv[7]));
    }
    std::fprintf(stderr,
                 "usage: gimbal-gui-driver full PORT FIRMWARE SHOT_DIR\n"
                 "       gimbal-gui-driver again en|zh FIRMWARE legal|illegal SHOT_DIR\n"
                 "       gimbal-gui-driver catalogue menu|command-line PORT CATALOGUE CHOSEN NOTES "
                 "SHOT_DIR\n");
    return 2;
}
