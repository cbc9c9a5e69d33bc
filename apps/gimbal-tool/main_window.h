#pragma once
// The main window (template 102): the serial bar, the tab control with the
// three pages, the separator and the help panel. It is the widget side of
// MainWindowCore: it implements the View, the Timers and the serial
// notification, and binds every control's signal to the core's operation.
// Everything runs on the user-interface thread; only the serial watcher's
// notification comes from another thread, and it is queued.
#include <memory>
#include <optional>

#include <QComboBox>
#include <QDialog>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>

#include "apps/gimbal-tool/dialog_presenter.h"
#include "apps/gimbal-tool/dialog_units.h"
#include "apps/gimbal-tool/pages/dialog_page.h"
#include "apps/gimbal-tool/pages/prop_calibr_botton.h"
#include "apps/gimbal-tool/pages/prop_download.h"
#include "apps/gimbal-tool/pages/prop_setting.h"
#include "apps/gimbal-tool/pages/window_messages.h"
#include "apps/gimbal-tool/qt_timers.h"
#include "apps/gimbal-tool/qt_translations.h"
#include "apps/gimbal-tool/tab_control.h"
#include "core/dialog/main_window_core.h"
#include "core/dialog/view.h"

namespace gimbal::gui {

struct MainWindowSetup {
    MainWindowOptions core;
    // Null: the system's serial port.
    std::unique_ptr<SerialPort> port;
    // Null: QMessageBox and QFileDialog.
    DialogPresenter* presenter = nullptr;
    // The language the interface starts in (LANG_ENGLISH or LANG_CHINESE).
    std::uint8_t language = LANG_ENGLISH;
    // Folders whose entries coming and going mean that serial ports did.
    QStringList port_folders = {QStringLiteral("/dev")};
};

class CZevraFirewareupdateDlg : public QDialog,
                                public View,
                                public SerialNotify,
                                public MainWindowMessages {
    Q_OBJECT
  public:
    // Builds the window from its template and runs its initialisation
    // (OnInitDialog), so it is ready to show when this returns.
    explicit CZevraFirewareupdateDlg(PortDiscovery& discovery, MainWindowSetup setup = {},
                                     QWidget* parent = nullptr);
    ~CZevraFirewareupdateDlg() override;

    // ---- Initialisation.
    void OnInitDialog();
    void InitMainWindow();
    void InitPages();

    // ---- Files from the desktop (the command line, a drop on the window).
    // Opens `path` as Open File opens a chosen file, on the Firmware Upgrade
    // page; false, and nothing done, while Open File cannot be clicked (an
    // upgrade runs).
    bool OpenFirmwareFileAt(const QString& path);
    // Opens the release catalogue at `path` (empty: the one the file dialog
    // gives) on the Firmware Upgrade page; false while an upgrade runs, or
    // when the catalogue is refused (a message box says why).
    bool OpenCatalogueAt(const QString& path);
    // The one local file a drag carries, or nothing.
    static std::optional<QString> DraggedFile(const QMimeData* data);

    // ---- Handlers.
    void OnTcnSelchangeTab(int index);
    void OnCbnSelchangeLanguage();
    void OnSysCommand(unsigned command);
    void OnAccelerator(unsigned command);
    void SetLanguage(std::uint8_t language);

    // ---- MainWindowMessages: the pages' WM_DOWNLOAD_FIRMWARE,
    // WM_OPEN_FIRMWARE_FILE, WM_SEND_COMMAND and WM_SHOW_HELP.
    long SendNotifyMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) override;

    // ---- View.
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

    // ---- SerialNotify: called on the watcher thread, queued to this one.
    void notify_received(int port) override;
    void notify_hangup(int port) override;
    void notify_written(int port) override;

    // ---- State the application and tests read.
    MainWindowCore& core() { return *core_; }
    const QtTimers& timers() const { return timers_; }
    const DialogUnits& units() const { return units_; }
    // A control of the main window by id (idc::PortList, ...), or nullptr.
    QWidget* Control(int id) const;
    // A control of any window by page and id, or nullptr.
    QWidget* ControlOf(Page page, int id) const;
    // Client size of the wide window; empty until the first ShowHelpPanel.
    QSize WideSize() const { return g_rectWide.size(); }
    // The text of the system-menu stand-in's About item (StringId::about_menu).
    QString AboutMenuText() const { return strAboutMenu; }

    // The controls and pages, for the application and tests to look at.
    QComboBox* comboPort() const { return m_comboPort; }
    QPushButton* btnSearchSerial() const { return m_btnSearchSerial; }
    QPushButton* btnOpenSerial() const { return m_btnOpenSerial; }
    QComboBox* comboLanguage() const { return m_comboLanguage; }
    TabControl* tab() const { return m_tab; }
    QComboBox* comboAxis() const { return m_comboAxis; }
    QFrame* separator() const { return m_separator; }
    QTextEdit* helpPanel() const { return m_helpPanel; }
    CPropDownload* pageDownload() const { return m_pageDownload; }
    CPropSetting* pageSetting() const { return m_pageSetting; }
    CPropCalibrBotton* pageCalibrBotton() const { return m_pageCalibrBotton; }

    // Every way out (Enter, Escape, the close box, the window menu's Close)
    // ends here: in the middle of an upgrade it asks first.
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildFromTemplate();
    // The accelerator table and the window-menu key: true when `event` was
    // translated (and so consumed).
    bool PreTranslateMessage(QObject* watched, QEvent* event);
    // Resizes the client area without moving the window.
    void ApplyWidth(const QRect& rect);
    // Shrinks the tab headers' font until all three headers fit the control.
    void FitTabHeaders();
    // Runs `call` on the user-interface thread, after the current handler.
    void PostToWindow(void (MainWindowCore::*call)());

    // Controls, named as the template binds them.
    QComboBox* m_comboPort = nullptr;
    QPushButton* m_btnSearchSerial = nullptr;
    QPushButton* m_btnOpenSerial = nullptr;
    QGroupBox* m_groupSerial = nullptr;
    QComboBox* m_comboLanguage = nullptr;
    TabControl* m_tab = nullptr;
    QComboBox* m_comboAxis = nullptr;
    QFrame* m_separator = nullptr;
    QTextEdit* m_helpPanel = nullptr;

    // Pages, children of the tab control.
    CPropDownload* m_pageDownload = nullptr;
    CPropSetting* m_pageSetting = nullptr;
    CPropCalibrBotton* m_pageCalibrBotton = nullptr;

    DialogUnits units_;
    PortDiscovery& discovery_;
    QtDialogPresenter default_presenter_;
    DialogPresenter& presenter_;
    QtTimers timers_;
    std::unique_ptr<MainWindowCore> core_;

    // The window's two client rectangles, captured on the first ShowHelpPanel.
    // Kept per window (not global) so tests can build several windows.
    QRect g_rectWide;
    QRect g_rectNarrow;
    bool rects_captured_ = false;
    QString strAboutMenu;
    std::uint8_t initial_language_;
    QFileSystemWatcher port_watcher_;
    QtTranslations qt_translations_;
    // The file the drag over the window carries, as read while it moved.
    std::optional<QString> dragged_file_;
};

}  // namespace gimbal::gui
