#pragma once
// The main window (template 102) as a Win32 dialog on the core: it is the
// core's View and Timers, and the serial watcher's notify target, which posts
// window messages to it. The three pages are child dialogs of its tab control.
#include <memory>
#include <string>
#include <vector>

#include "apps/gimbal-tool-win/win32.h"
#include "core/dialog/main_window_core.h"
#include "core/dialog/view.h"
#include "core/runtime/timers.h"
#include "core/serial/port_discovery.h"
#include "core/serial/serial_port.h"

namespace gimbal::win {

// Posted by the watcher when the device went away while the port was open.
inline constexpr UINT WM_SERIAL_HANGUP = WM_USER + 619;
inline constexpr UINT WM_SERIAL_WRITTEN = WM_USER + 620;

class MainDialog : public View, public Timers, public SerialNotify {
  public:
    // `language` is the one the window starts in (LANG_ENGLISH or LANG_CHINESE).
    MainDialog(HINSTANCE instance, PortDiscovery& discovery, std::uint8_t language = LANG_ENGLISH);
    ~MainDialog() override;

    // Creates the window from template 102 and runs the initialisation; the
    // window is shown when this returns, or null on failure.
    HWND Create();
    HWND hwnd() const { return hwnd_; }
    HACCEL accelerators() const { return accel_; }
    MainWindowCore& core() { return *core_; }
    HWND page(Page which) const;

    // ---- View
    void ShowLog(std::string_view text, std::string_view entry) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void SetPathText(std::string_view path) override;
    std::string PathText() const override;
    bool ChooseFirmwareFile(std::string_view filter, std::string* path) override;
    void EnableControl(Page page, int id, bool enable) override;
    void SetControlText(Page page, int id, std::string_view text) override;
    void SetDlgItemInt(Page page, int id, int value) override;
    void MessageBox(const MessageBoxRequest& request) override;
    bool AskYesNo(std::string_view question) override;
    void SetTabText(int index, std::string_view text) override;
    void ShowPage(int index) override;
    void ShowHelpPanel(bool wide) override;
    void WriteHelpText(Language language) override;
    void ShowLanguage(Language language) override;
    void SetPortList(const std::vector<std::string>& names, int selected) override;
    std::optional<std::string> SelectedPort() const override;

    // ---- Timers (timer 3 belongs to the attitude page's window)
    void SetTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;

    // ---- SerialNotify, on the watcher thread
    void notify_received(int port) override;
    void notify_hangup(int port) override;
    void notify_written(int port) override;

    void SetLanguage(std::uint8_t language);
    // A firmware file named from outside the window's file dialog (the
    // command line), opened as Open File opens the one chosen.
    void OpenFirmwarePath(const std::string& path);
    // A release catalogue named on the command line, opened as the system
    // menu's Open Catalogue opens the one chosen.
    void OpenCataloguePath(const std::string& path);

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void OnInitDialog();
    void InitPages();
    // The tab control's client area less its headers and margins, where the
    // pages go.
    static RECT PageArea(HWND tab);
    static void ClipControlsToPage(HWND page);
    void OnTcnSelchangeTab();
    void ApplySize(const RECT& rect);
    void OnSysCommand(WPARAM command);
    // Enter, Escape, the close box, Alt+F4 and the system menu's Close.
    void RequestClose();
    // Keeps the focus when the window goes to the back, gives it back when it
    // comes to the front; true when the focus was set here.
    bool OnActivate(bool active);
    // Notes where the focus is, if it is in this window.
    void KeepFocus();
    // Whether `control` and every window between it and this one are enabled.
    bool TakesFocus(HWND control) const;
    // A language item of the system menu: switched, and kept for the next start.
    void OnLanguageChosen(UINT item);
    // Files dropped on the window: the first is opened as Open File opens one.
    void OnDropFiles(HDROP drop);
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    HINSTANCE instance_;
    std::uint8_t initial_language_;
    HWND hwnd_ = nullptr;
    HMENU language_menu_ = nullptr;
    HWND pages_[3] = {};
    HACCEL accel_ = nullptr;
    HICON icon_ = nullptr;
    std::unique_ptr<MainWindowCore> core_;
    HWND kept_focus_ = nullptr;  // where the focus was when the window went to the back
    RECT g_rectWide = {};
    RECT g_rectNarrow = {};
};

// The pages' dialog procedures (pages.cpp); the creation parameter is the
// main dialog.
INT_PTR CALLBACK DownloadPageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SettingPageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK CalibrBottonPageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AboutDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The main window of a page: the parent of its parent (page, tab control,
// main window).
HWND FindMainWindow(HWND page);

}  // namespace gimbal::win
