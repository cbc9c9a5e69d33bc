#pragma once
// The main window and its pages without their widgets: which controls are
// enabled, what the serial bar, the status lines, the edit boxes and the
// progress bar show, the rule that a reply acts on the selected page, the
// language switch and the log console. It drives one device session and
// paints its events through the View; the Qt window and the Win32 window
// render what it says. Everything runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/commands.h"
#include "core/device/device_session.h"
#include "core/dialog/calibration_buttons.h"
#include "core/dialog/catalogue_panel.h"
#include "core/dialog/log_console.h"
#include "core/dialog/view.h"
#include "core/ops/notices.h"
#include "core/res/string_table.h"
#include "core/runtime/timers.h"
#include "core/runtime/timing.h"
#include "core/serial/port_discovery.h"

namespace gimbal {

struct MainWindowOptions {
    // Pause after a served packet; the device's pace. 0: none.
    std::chrono::milliseconds packet_pause = timing::kServedPacketPause;
    // Test hook: the clock behind the log's time stamps.
    std::function<std::time_t()> clock{};
};

// Where a reply of `command` shows its status on the page of tab
// `current_tab`: the owning page, or the other calibration page with its own
// text while that page is selected. StringId::none shows nothing.
struct StatusTarget {
    Page page = Page::Setting;
    StringId string_id = StringId::none;
};
StatusTarget ReplyStatusTarget(const CalibrationReply& reply, const CalibrationCommand* command,
                               int current_tab);

class MainWindowCore : private DeviceListener {
  public:
    MainWindowCore(View& view, Timers& timers, PortDiscovery& discovery,
                   std::unique_ptr<SerialPort> port = nullptr, MainWindowOptions options = {});
    ~MainWindowCore() override;
    MainWindowCore(const MainWindowCore&) = delete;
    MainWindowCore& operator=(const MainWindowCore&) = delete;

    // Where the watcher's notifications go (the front end posts them to the
    // user-interface thread and calls OnSerialData / OnSerialHangUp /
    // OnSerialWritten there).
    void SetSerialNotify(SerialNotify* notify) { session_.SetSerialNotify(notify); }
    // The session's events; the listener must outlive the window's core or be removed first.
    void AddListener(DeviceListener* listener) { session_.AddListener(listener); }
    void RemoveListener(DeviceListener* listener) { session_.RemoveListener(listener); }

    // Start-up: language, the narrow window, port list, the three
    // instruction lines. Every front end calls it once, when its controls
    // exist and before anything else reaches the core.
    void InitMainWindow(std::uint8_t language = LANG_ENGLISH);

    // ---- Serial bar.
    void EnumSerialPorts();
    void OnBnClickedSearchSerial();
    void OnBnClickedOpenSerial();
    // The system says that serial ports came or went (a device was plugged
    // in or out): while no port is open the list follows, and a port that
    // appeared is selected.
    void OnPortsChanged();

    // ---- The port's watcher and the timers.
    void OnSerialData() { session_.OnSerialData(); }
    void OnSerialHangUp() { session_.OnSerialHangUp(); }
    void OnSerialWritten() { session_.OnSerialWritten(); }
    void OnTimer(int id);

    // ---- Tabs, help panel and language.
    // The tab control's selection changed to `tab`: its page is shown, and
    // leaving the joystick tab narrows the window.
    void OnTcnSelchangeTab(int tab);
    int current_tab() const { return current_tab_; }
    // The joystick page's Help button: the window widens or narrows and the
    // button says which way the next click goes.
    void OnBnClickedHelp();
    // 1 while the window is wide and the Help button reads "Help<<".
    int help_shown() const { return m_helpShown; }
    void SetLanguage(std::uint8_t language);
    // The language selector's item `item`: 0 English, any other Chinese.
    void OnCbnSelchangeLanguage(int item);

    // Every way of closing the window asks this first: true when it may close.
    bool MayClose();
    std::string_view LoadText(StringId id) const { return LoadString(id, language_); }

    // ---- Firmware page (WM_OPEN_FIRMWARE_FILE and WM_DOWNLOAD_FIRMWARE).
    // Open File: the file dialog, then LoadFirmware with the chosen path.
    void OpenFirmwareFile();
    // A file named outside the file dialog (the command line, a file dropped
    // on the window), opened as Open File opens the one chosen; refused with
    // a log line while an upgrade runs.
    void OpenFirmwarePath(std::string path);
    // Loads `path`, a file the user chose: the path display shows it, the
    // log its version line (or why it cannot be sent) and a warning when it
    // is for other hardware than the gimbal last reported.
    FirmwareLoadResult LoadFirmware(std::string path);
    // A firmware read earlier, taken as LoadFirmware takes a file.
    FirmwareLoadResult UseFirmware(std::shared_ptr<const LoadedFirmware> firmware);
    // Download: the file the path display names, loaded again; refused with
    // a log line while an upgrade runs.
    void DownloadFirmware();
    // Download of the file LoadFirmware just loaded, without reading it again.
    void StartUpgrade();

    // ---- Release catalogue (the system menu's Open Catalogue item).
    // The item: the file dialog for a catalogue, then OpenCatalogue.
    void OpenCatalogueFile();
    // Opens the catalogue at `path` (the command line, the item): refused
    // with a message box, else said in the log and, with the port open, the
    // gimbal's versions read and its release chosen.
    bool OpenCatalogue(const std::string& path) { return catalogue_.Open(path); }
    // The public key file a catalogue's signature must verify with; empty: none.
    void SetTrustedKeyPath(std::string path) { catalogue_.SetTrustedKeyPath(std::move(path)); }
    const CataloguePanel& catalogue() const { return catalogue_; }

    // ---- Calibration pages (WM_SEND_COMMAND): a button's click with its row
    // of the command table.
    void Click(const CalibrationCommand& command);
    // A click on the status line of page `page` empties it.
    void OnStnClickedStatus(Page page);

    // ---- State the front ends and tests read.
    DeviceSession& device() { return session_; }
    const DeviceSession& device() const { return session_; }
    const std::shared_ptr<const LoadedFirmware>& firmware() const { return session_.firmware(); }
    const UpgradeProcedure& upgrade() const { return session_.upgrade(); }
    const CalibrationProcedure& calibration() const { return session_.calibration(); }
    LogConsole& log() { return log_; }
    Language language() const { return language_; }
    bool receive_paused() const { return session_.receive_paused(); }
    bool hung_up() const { return session_.hung_up(); }

  private:
    friend class CataloguePanel;

    // Replies go where the selected page says, unless the catalogue waits
    // for the gimbal's versions.
    void RouteReplies();
    // Starts the upgrade of `path` (Download) or of the file loaded last
    // (empty `path` with `loaded`).
    void BeginUpgrade(const std::string& path, bool loaded);
    // A message-box notice of the core's table.
    void Show(const Notice& notice);
    // ---- DeviceListener: the session's events painted into the controls.
    void OnLog(const LogEntry& entry) override;
    void OnPortOpened() override;
    void OnPortClosed() override;
    void OnPortOpenFailed(const SerialError& error) override;
    void OnFirmwareLoaded(const FirmwareLoadResult& result) override;
    void OnUpgradeStarted() override;
    void OnUpgradeProgress(const UpgradeProgress& progress) override;
    void OnUpgradeEnded(const UpgradeResult& result) override;
    void OnCalibrationReply(const CalibrationReply& reply,
                            const CalibrationCommand* command) override;
    void OnCalibrationFailed(const CalibrationCommand& command,
                             CalibrationOutcome outcome) override;
    void OnDeviceLost(std::string_view reason) override;
    // What an upgrade locks while it runs: Open Serial, the tabs, Open File
    // and Download.
    void EnableUpgradeControls(bool enable);
    // The attitude page's two timed buttons wait for a reply together.
    void EnableTimedButtons(bool enable);
    // The Help state and the button's label in the current language; the
    // width is left as it is.
    void SetHelpShown(int shown);
    void HideHelpPanel();

    View& view_;
    PortDiscovery& discovery_;
    Language language_ = Language::English;
    LogConsole log_;
    int current_tab_ = 0;
    int m_helpShown = 1;                     // the start-up click makes it 0 and the window narrow
    std::vector<std::string> listed_ports_;  // the port list as last shown
    // The button whose request has had neither a reply nor a failure yet: a
    // device lost meanwhile is said on its page, where the user looks.
    const CalibrationButton* awaiting_reply_ = nullptr;
    DeviceSession session_;
    CataloguePanel catalogue_;  // after the session: it listens to it
};

}  // namespace gimbal
