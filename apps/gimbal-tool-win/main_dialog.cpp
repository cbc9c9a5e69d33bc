#include "apps/gimbal-tool-win/main_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "apps/gimbal-tool-win/help_rtf.h"
#include "apps/gimbal-tool-win/user_settings.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/dialog/calibration_buttons.h"
#include "core/dialog/messages.h"
#include "core/dialog/status_line_text.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace gimbal::win {
namespace {

// The message that carries a drop's file names between processes; the
// system's headers do not name it.
constexpr UINT kCopyGlobalData = 0x0049;

int PageIndex(Page page) {
    switch (page) {
        case Page::Download:
            return 0;
        case Page::Setting:
            return 1;
        case Page::CalibrBotton:
            return 2;
        case Page::Main:
            break;
    }
    return -1;
}

std::wstring WindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    return text;
}

struct StreamSource {
    const std::string* text;
    std::size_t at;
};

DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t left = source->text->size() - source->at;
    const std::size_t n =
        left < static_cast<std::size_t>(size) ? left : static_cast<std::size_t>(size);
    std::memcpy(buffer, source->text->data() + source->at, n);
    source->at += n;
    *read = static_cast<LONG>(n);
    return 0;
}

}  // namespace

HWND FindMainWindow(HWND page) {
    HWND tab = page ? GetParent(page) : nullptr;
    return tab ? GetParent(tab) : nullptr;
}

MainDialog::MainDialog(HINSTANCE instance, PortDiscovery& discovery, std::uint8_t language)
    : instance_(instance),
      initial_language_(language),
      core_(std::make_unique<MainWindowCore>(*this, *this, discovery)) {
    core_->SetSerialNotify(this);
}

MainDialog::~MainDialog() {
    // The program ends with this window and the system releases the port; a
    // window destroyed inside a running process (tests) stops the watcher
    // before the window it posts to is gone.
    core_->device().link().com().close();
}

HWND MainDialog::Create() {
    icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(layout::kAppIcon), IMAGE_ICON,
                                          0, 0, LR_DEFAULTSIZE | LR_SHARED));
    hwnd_ = CreateDialogParamW(instance_, MAKEINTRESOURCEW(layout::kMainDialog), nullptr,
                               &MainDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_SHOWNORMAL);
    return hwnd_;
}

HWND MainDialog::page(Page which) const {
    const int index = PageIndex(which);
    return index < 0 ? hwnd_ : pages_[index];
}

// ------------------------------------------------------------ window proc

INT_PTR CALLBACK MainDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<MainDialog*>(lparam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
        self->hwnd_ = hwnd;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self == nullptr ? FALSE : self->Handle(message, wparam, lparam);
}

INT_PTR MainDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SYSCOMMAND:
            switch (wparam & 0xFFF0) {
                case IDM_ABOUTBOX:
                    OnSysCommand(wparam);
                    return TRUE;
                case IDM_LANGUAGE_ENGLISH:
                case IDM_LANGUAGE_CHINESE:
                    OnLanguageChosen(wparam & 0xFFF0);
                    return TRUE;
                case IDM_OPEN_CATALOGUE:
                    core_->OpenCatalogueFile();
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_ACTIVATE:
            return OnActivate(LOWORD(wparam) != WA_INACTIVE) ? TRUE : FALSE;
        case WM_SETFOCUS:
            // The dialog manager passes the window's focus on to a control,
            // and while an upgrade runs the one it would find is the help
            // panel outside the narrow window: the window keeps it then.
            return core_->upgrade().running() ? TRUE : FALSE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(icon_);
        case WM_SERIAL_DATA:
            core_->OnSerialData();
            return TRUE;
        case WM_SERIAL_HANGUP:
            core_->OnSerialHangUp();
            return TRUE;
        case WM_SERIAL_WRITTEN:
            core_->OnSerialWritten();
            return TRUE;
        case WM_DEVICECHANGE:
            // A device came or went; the port list follows while no port is open.
            if (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE ||
                wparam == DBT_DEVNODES_CHANGED)
                core_->OnPortsChanged();
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_TIMER:
            core_->OnTimer(static_cast<int>(wparam));
            return TRUE;
        case WM_DOWNLOAD_FIRMWARE:
            core_->DownloadFirmware();
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_OPEN_FIRMWARE_FILE:
            core_->OpenFirmwareFile();
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_SEND_COMMAND:
            if (const CalibrationCommand* command = CommandAtRow(wparam)) core_->Click(*command);
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_SHOW_HELP:
            core_->OnBnClickedHelp();
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            if (header->idFrom == idc::TabControl && header->code == TCN_SELCHANGE) {
                OnTcnSelchangeTab();
                SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wparam));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            // An item of the system menu's language submenu, picked by the
            // mouse or the keyboard, comes as a menu command (code 0, no control).
            if (code == 0 && lparam == 0 &&
                (id == static_cast<int>(IDM_LANGUAGE_ENGLISH) ||
                 id == static_cast<int>(IDM_LANGUAGE_CHINESE))) {
                OnLanguageChosen(static_cast<UINT>(id));
                return TRUE;
            }
            if (id == idc::SearchSerial && code == BN_CLICKED) {
                core_->OnBnClickedSearchSerial();
            } else if (id == idc::OpenSerial && code == BN_CLICKED) {
                core_->OnBnClickedOpenSerial();
            } else if (id == idc::Language && code == CBN_SELCHANGE) {
                core_->OnCbnSelchangeLanguage(
                    static_cast<int>(SendMessageW(Item(idc::Language), CB_GETCURSEL, 0, 0)));
            } else if (id == IDOK || id == IDCANCEL) {
                // The dialog's own OK and Cancel: Enter and Escape end the tool.
                RequestClose();
            } else if (id == static_cast<int>(ID_ACCEL_CTRL_A)) {
                // Ctrl+A has no action; the accelerator only keeps the key
                // from the focused control.
            } else {
                return FALSE;
            }
            return TRUE;
        }
        case WM_CLOSE:  // the close box, Alt+F4 and the system menu's Close
            RequestClose();
            return TRUE;
        case WM_DESTROY:
            for (int id : {TIMER_UPGRADE, TIMER_RECEIVE, TIMER_CONNECT, TIMER_PACKET_PAUSE,
                           TIMER_NO_PROGRESS, TIMER_CATALOGUE})
                ::KillTimer(hwnd_, static_cast<UINT_PTR>(id));
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

// ---------------------------------------------------------- initialisation

void MainDialog::OnInitDialog() {
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
        // Loaded before the tool's own language is set: the system's language.
        const Language system_language = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE
                                             ? Language::Chinese
                                             : Language::English;
        const std::wstring about = Widen(LoadString(StringId::about_menu, system_language));
        const std::wstring open_catalogue =
            Widen(LoadString(StringId::open_catalogue_menu, system_language));
        // The language switch, reachable though the selector stays hidden.
        language_menu_ = CreatePopupMenu();
        AppendMenuW(language_menu_, MF_STRING, IDM_LANGUAGE_ENGLISH,
                    Widen(fixed_text::kEnglishItem).c_str());
        AppendMenuW(language_menu_, MF_STRING, IDM_LANGUAGE_CHINESE,
                    Widen(fixed_text::kChineseItem).c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_OPEN_CATALOGUE, open_catalogue.c_str());
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(language_menu_),
                    Widen(fixed_text::kLanguageMenu).c_str());
        if (!about.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }
    // A firmware file dropped from the file manager opens as Open File
    // opens one; the tool runs elevated, so the drop's messages from a
    // program that is not must be let in.
    DragAcceptFiles(hwnd_, TRUE);
    for (const UINT message : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, kCopyGlobalData})
        ChangeWindowMessageFilterEx(hwnd_, message, MSGFLT_ALLOW, nullptr);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    accel_ = LoadAcceleratorsW(instance_, MAKEINTRESOURCEW(layout::kAccelerators));
    // The key a catalogue's signature must verify with, as the user keeps it.
    core_->SetTrustedKeyPath(SavedTrustedKey());

    // InitMainWindow.
    InitPages();
    HWND language = Item(idc::Language);
    for (const std::string_view item : {fixed_text::kEnglishItem, fixed_text::kChineseItem})
        SendMessageW(language, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SetWindowTextW(hwnd_, Widen(fixed_text::kWindowTitle).c_str());
    ShowWindow(language, SW_HIDE);
    ShowWindow(Item(idc::Axis), SW_HIDE);
    // Every label in the language, the narrow window (its two widths taken
    // now, at the template's size), the port list, the instruction lines.
    core_->InitMainWindow(initial_language_);
    SetFocus(Item(idc::PortList));
}

void MainDialog::InitPages() {
    HWND tab = Item(idc::TabControl);
    // Tab navigation reaches into the pages, which are the tab control's children.
    SetWindowLongPtrW(tab, GWL_EXSTYLE, GetWindowLongPtrW(tab, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // The core labels the items with the language it starts in.
    for (std::size_t index = 0; index < std::size(layout::kTabTexts); ++index) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(tab, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    }
    const auto self = reinterpret_cast<LPARAM>(this);
    pages_[0] = CreateDialogParamW(instance_, MAKEINTRESOURCEW(layout::kDownloadPage), tab,
                                   DownloadPageProc, self);
    pages_[1] = CreateDialogParamW(instance_, MAKEINTRESOURCEW(layout::kSettingPage), tab,
                                   SettingPageProc, self);
    pages_[2] = CreateDialogParamW(instance_, MAKEINTRESOURCEW(layout::kCalibrBottonPage), tab,
                                   CalibrBottonPageProc, self);
    const RECT area = PageArea(tab);
    for (HWND p : pages_) {
        MoveWindow(p, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        ClipControlsToPage(p);
    }
    ShowWindow(pages_[0], SW_SHOWNORMAL);
    ShowWindow(pages_[1], SW_HIDE);
    ShowWindow(pages_[2], SW_HIDE);
    SetWindowTextW(GetDlgItem(pages_[1], idc::Status), L"");
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
}

RECT MainDialog::PageArea(HWND tab) {
    // The margins are pixels at 96 dpi: at a larger scale the headers are
    // taller, and a band of 26 pixels would let the pages cover them.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    RECT area;
    GetClientRect(tab, &area);
    // Below the last row of headers, whatever the font makes of them.
    RECT headers = {};
    const auto count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item;
        if (SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&item)))
            headers.bottom = std::max(headers.bottom, item.bottom);
    }
    area.top += std::max<LONG>(scaled(26), headers.bottom + scaled(3));
    area.bottom -= scaled(5);
    area.left += scaled(5);
    area.right -= scaled(5);
    return area;
}

void MainDialog::ClipControlsToPage(HWND page) {
    // The templates place a few controls past the page's edge (up to 4
    // pixels at 96 dpi): cut to the page, their right frame shows.
    RECT client;
    GetClientRect(page, &client);
    for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT place;
        GetWindowRect(c, &place);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
        RECT inside;
        if (!IntersectRect(&inside, &place, &client) || EqualRect(&inside, &place)) continue;
        MoveWindow(c, inside.left, inside.top, inside.right - inside.left,
                   inside.bottom - inside.top, FALSE);
    }
}

// --------------------------------------------------------- tabs and widths

void MainDialog::OnTcnSelchangeTab() {
    core_->OnTcnSelchangeTab(
        static_cast<int>(SendMessageW(Item(idc::TabControl), TCM_GETCURSEL, 0, 0)));
}

void MainDialog::ShowPage(int index) {
    HWND focus = GetFocus();
    for (int i = 0; i < 3; ++i) ShowWindow(pages_[i], i == index ? SW_SHOWNORMAL : SW_HIDE);
    // A focus left on the page that went (the tabs turned by the keyboard)
    // would take keys on a control no one sees: the tabs take it.
    for (int i = 0; i < 3; ++i)
        if (i != index && focus != nullptr && IsChild(pages_[i], focus))
            SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(idc::TabControl)),
                         TRUE);
}

void MainDialog::ShowHelpPanel(bool wide) {
    if (g_rectWide.left == 0 && g_rectWide.top == 0 && g_rectWide.right == 0 &&
        g_rectWide.bottom == 0) {
        GetWindowRect(hwnd_, &g_rectWide);
        RECT separator;
        GetWindowRect(Item(idc::Separator), &separator);
        g_rectNarrow = {g_rectWide.left, g_rectWide.top, separator.right, g_rectWide.bottom};
    }
    ApplySize(wide ? g_rectWide : g_rectNarrow);
}

void MainDialog::ApplySize(const RECT& rect) {
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOMOVE);
}

// ----------------------------------------------------------------- language

void MainDialog::SetLanguage(std::uint8_t language) {
    core_->SetLanguage(language);
}

void MainDialog::OnLanguageChosen(UINT item) {
    const std::uint8_t language = item == IDM_LANGUAGE_CHINESE ? LANG_CHINESE : LANG_ENGLISH;
    SetLanguage(language);
    // The user's choice is the next start's language; a registry that
    // refuses only loses the memory of it.
    SaveLanguage(language);
}

void MainDialog::ShowLanguage(Language language) {
    // The system's own texts (message box buttons, the file dialog) follow.
    const bool english = language == Language::English;
    SetThreadUILanguage(english ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                : MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    SendMessageW(Item(idc::Language), CB_SETCURSEL, english ? 0 : 1, 0);
    if (language_menu_ != nullptr)
        CheckMenuRadioItem(language_menu_, IDM_LANGUAGE_ENGLISH, IDM_LANGUAGE_CHINESE,
                           english ? IDM_LANGUAGE_ENGLISH : IDM_LANGUAGE_CHINESE, MF_BYCOMMAND);
}

void MainDialog::SetTabText(int index, std::string_view text) {
    HWND tab = Item(idc::TabControl);
    std::wstring wide = Widen(text);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = wide.data();
    SendMessageW(tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // A shorter text leaves the old one's pixels behind unless the row is redrawn.
    InvalidateRect(tab, nullptr, TRUE);
}

void MainDialog::WriteHelpText(Language language) {
    // Bitmap 140 drawn into a metafile, the picture form the stream carries.
    std::vector<std::uint8_t> emf;
    int width = 0, height = 0;
    if (HRSRC found = FindResourceW(instance_, MAKEINTRESOURCEW(layout::kHelpBitmap), RT_BITMAP)) {
        const auto* dib =
            static_cast<const BITMAPINFO*>(LockResource(LoadResource(instance_, found)));
        if (dib != nullptr && dib->bmiHeader.biBitCount == 24) {
            width = dib->bmiHeader.biWidth;
            height = std::abs(dib->bmiHeader.biHeight);
            const auto* bits = reinterpret_cast<const std::uint8_t*>(dib) + dib->bmiHeader.biSize;
            HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
            StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, bits, dib, DIB_RGB_COLORS,
                          SRCCOPY);
            if (HENHMETAFILE metafile = CloseEnhMetaFile(dc)) {
                emf.resize(GetEnhMetaFileBits(metafile, 0, nullptr));
                GetEnhMetaFileBits(metafile, static_cast<UINT>(emf.size()), emf.data());
                DeleteEnhMetaFile(metafile);
            }
        }
    }
    const bool english = language == Language::English;
    const std::string rtf = BuildHelpRtf(
        LoadString(StringId::joystick_help, language), {emf, width, height},
        LoadString(StringId::joystick_help_save, language), english ? "Tahoma" : "SimSun");
    StreamSource source{&rtf, 0};
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = ReadStream;
    SendMessageW(Item(idc::HelpPanel), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

void MainDialog::RequestClose() {
    // The question box disables this window, which drops the focus before
    // the window goes to the back: it is kept now.
    KeepFocus();
    // The upgrade's timers go on under a question box, which may outlive the window.
    if (!core_->MayClose() || !IsWindow(hwnd_)) return;
    DestroyWindow(hwnd_);
}

void MainDialog::KeepFocus() {
    HWND focus = GetFocus();
    if (focus == hwnd_ || IsChild(hwnd_, focus)) kept_focus_ = focus;
}

bool MainDialog::OnActivate(bool active) {
    if (!active) {
        KeepFocus();
        return false;  // the dialog manager keeps its own record too
    }
    // Back from a question box or another program: the focus goes where it
    // was. The dialog manager would give it to the first tab stop it finds
    // when the one it kept cannot take it (a button disabled by the
    // upgrade), which is the help panel outside the narrow window. Where the
    // focus was cannot take it now, the window itself does, where Enter and
    // Escape are heard.
    if (kept_focus_ == nullptr) return false;  // the first activation: the dialog manager's
    HWND focus = std::exchange(kept_focus_, nullptr);
    const bool back = IsWindow(focus) && IsWindowVisible(focus) && TakesFocus(focus);
    SetFocus(back ? focus : hwnd_);
    return true;
}

bool MainDialog::TakesFocus(HWND control) const {
    for (HWND w = control; w != nullptr && w != hwnd_; w = GetParent(w))
        if (!IsWindowEnabled(w)) return false;
    return true;
}

void MainDialog::OnDropFiles(HDROP drop) {
    // One firmware file at a time, as the file dialog gives: the first of
    // several is the one opened.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
    const UINT got = length > 0 ? DragQueryFileW(drop, 0, path.data(), length + 1) : 0;
    DragFinish(drop);
    if (got == 0) return;
    path.resize(got);
    OpenFirmwarePath(Narrow(path));
}

void MainDialog::OpenFirmwarePath(const std::string& path) {
    core_->OpenFirmwarePath(path);
}

void MainDialog::OpenCataloguePath(const std::string& path) {
    core_->OpenCatalogue(path);
}

void MainDialog::OnSysCommand(WPARAM) {
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(layout::kAboutDialog), hwnd_, AboutDialogProc, 0);
}

// --------------------------------------------------------------------- View

void MainDialog::ShowLog(std::string_view text, std::string_view) {
    HWND log = GetDlgItem(pages_[0], idc::LogText);
    // A multi-line edit control breaks lines only at "\r\n".
    std::wstring shown;
    for (const wchar_t c : Widen(text)) {
        if (c == L'\n') shown.push_back(L'\r');
        shown.push_back(c);
    }
    SetWindowTextW(log, shown.c_str());
    const LRESULT lines = SendMessageW(log, EM_GETLINECOUNT, 0, 0);
    SendMessageW(log, EM_LINESCROLL, 0, lines);
}

void MainDialog::SetProgressRange(int lower, int upper) {
    SendMessageW(GetDlgItem(pages_[0], idc::Progress), PBM_SETRANGE32, static_cast<WPARAM>(lower),
                 upper);
}

void MainDialog::SetProgressPos(int pos) {
    SendMessageW(GetDlgItem(pages_[0], idc::Progress), PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void MainDialog::SetPathText(std::string_view path) {
    SetDlgItemTextW(pages_[0], idc::PathDisplay, Widen(path).c_str());
}

std::string MainDialog::PathText() const {
    return Narrow(WindowText(GetDlgItem(pages_[0], idc::PathDisplay)));
}

bool MainDialog::ChooseFirmwareFile(std::string_view filter, std::string* path) {
    // "name|patterns|...||" becomes the dialog's zero-separated pairs.
    std::wstring pairs = Widen(filter);
    for (wchar_t& c : pairs)
        if (c == L'|') c = L'\0';
    pairs.push_back(L'\0');
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = pairs.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return false;
    *path = Narrow(file);
    return true;
}

void MainDialog::EnableControl(Page which, int id, bool enable) {
    HWND control = GetDlgItem(page(which), id);
    HWND focus = GetFocus();
    const bool loses_focus =
        !enable && focus != nullptr && (focus == control || IsChild(control, focus));
    EnableWindow(control, enable ? TRUE : FALSE);
    // A disabled control drops the focus (Download when its upgrade starts).
    // With no focus the keys come as system keys, which the dialog does not
    // read: Enter and Escape would be dead. The window itself takes it.
    if (loses_focus) SetFocus(hwnd_);
}

void MainDialog::SetControlText(Page which, int id, std::string_view text) {
    // A status line is a single-line static: line breaks in a reply's text
    // (the version reply has two) would show as boxes, not breaks.
    const bool status_line =
        id == idc::Status && (which == Page::Setting || which == Page::CalibrBotton);
    const std::wstring shown = Widen(status_line ? StatusLineText(text) : std::string(text));
    SetDlgItemTextW(page(which), id, shown.c_str());
}

void MainDialog::SetDlgItemInt(Page which, int id, int value) {
    ::SetDlgItemInt(page(which), id, static_cast<UINT>(value), TRUE);
}

void MainDialog::MessageBox(const MessageBoxRequest& request) {
    std::string text = request.text;
    if (!request.detail.empty()) text += "\n\n" + request.detail;
    const std::string_view caption =
        request.caption.empty() ? fixed_text::kWindowTitle : std::string_view(request.caption);
    ::MessageBoxW(hwnd_, Widen(text).c_str(), Widen(caption).c_str(), MB_OK);
}

bool MainDialog::AskYesNo(std::string_view question) {
    return ::MessageBoxW(hwnd_, Widen(question).c_str(), Widen(fixed_text::kWindowTitle).c_str(),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void MainDialog::SetPortList(const std::vector<std::string>& names, int selected) {
    HWND list = Item(idc::PortList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::optional<std::string> MainDialog::SelectedPort() const {
    HWND list = Item(idc::PortList);
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::nullopt;
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

// ------------------------------------------------------------------- Timers

void MainDialog::SetTimer(int id, std::chrono::milliseconds period) {
    HWND owner = id == TIMER_CALIBRATION ? pages_[1] : hwnd_;
    ::SetTimer(owner, static_cast<UINT_PTR>(id), static_cast<UINT>(period.count()), nullptr);
}

void MainDialog::KillTimer(int id) {
    HWND owner = id == TIMER_CALIBRATION ? pages_[1] : hwnd_;
    // Ticks are made when the queue is read, so none comes after this.
    ::KillTimer(owner, static_cast<UINT_PTR>(id));
}

// ------------------------------------------------------ serial notification

void MainDialog::notify_received(int port) {
    PostMessageW(hwnd_, WM_SERIAL_DATA, static_cast<WPARAM>(port), 0);
}

void MainDialog::notify_hangup(int port) {
    PostMessageW(hwnd_, WM_SERIAL_HANGUP, static_cast<WPARAM>(port), 0);
}

void MainDialog::notify_written(int port) {
    PostMessageW(hwnd_, WM_SERIAL_WRITTEN, static_cast<WPARAM>(port), 0);
}

}  // namespace gimbal::win
