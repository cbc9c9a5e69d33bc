#pragma once
// The main window's logic without its widgets: the serial bar, the receive
// path and its dispatch, the upgrade procedure, the calibration commands and
// replies, the log console and the interface language. The desktop window and
// gimbalctl both drive this one object; tests drive it on a virtual clock.
//
// Its operations are spread over files by job:
//   shell/main_window_core.cpp           serial bar, receive path, timers, language
//   upgrade/upgrade_procedure.cpp        download, ticks, replies, packet senders
//   calibration/calibration_procedure.h  the calibration pages' commands, replies and timer 3
// Everything runs on the user-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration/calibration_procedure.h"
#include "core/firmware/firmware_loader.h"
#include "core/link/frame_parser.h"
#include "core/link/gimbal_link.h"
#include "core/link/receive_ring.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"
#include "core/serial/port_discovery.h"
#include "core/shell/log_console.h"
#include "core/shell/timer_id_set.h"
#include "core/shell/timers.h"
#include "core/shell/timing.h"
#include "core/shell/view.h"
#include "core/upgrade/upgrade_procedure.h"

namespace gimbal {

struct MainWindowOptions {
    // Pause after a served packet; the device's pace. 0: none.
    std::chrono::milliseconds packet_pause = timing::kServedPacketPause;
    // Test hook: the clock behind AppendTimeStamp.
    LogConsole::Clock clock;
};

// The front end's timers, with a record of which ones run: a tick held
// during the packet pause, or a timed request, is acted on only while its
// timer still runs.
class TrackedTimers : public Timers {
  public:
    explicit TrackedTimers(Timers& timers) : timers_(timers) {}
    void SetTimer(int id, std::chrono::milliseconds period) override {
        running_.insert(id);
        timers_.SetTimer(id, period);
    }
    void KillTimer(int id) override {
        running_.erase(id);
        timers_.KillTimer(id);
    }
    bool IsRunning(int id) const { return running_.contains(id); }

  private:
    Timers& timers_;
    TimerIdSet running_;
};

class MainWindowCore {
  public:
    static constexpr int kBaudRate = 115200;

    MainWindowCore(View& view, Timers& timers, PortDiscovery& discovery,
                   std::unique_ptr<SerialPort> port = nullptr, MainWindowOptions options = {});
    ~MainWindowCore();
    MainWindowCore(const MainWindowCore&) = delete;
    MainWindowCore& operator=(const MainWindowCore&) = delete;

    // Where the watcher's notifications go (the front end posts them to the
    // user-interface thread and calls OnSerialData / OnSerialHangUp there).
    void SetSerialNotify(SerialNotify* notify) { notify_ = notify; }

    // Front ends learn of progress, log entries, state changes and results
    // here. The listener must outlive the core or be removed first.
    void AddListener(CoreListener* listener);
    void RemoveListener(CoreListener* listener);

    // ---- Start-up (the tool-specific part of the window's initialisation).
    // Language, port list, the three instruction lines, m_firmwareKind = 3.
    // Every front end calls it once before anything else.
    void InitMainWindow(std::uint8_t language = LANG_ENGLISH);

    // ---- Serial bar.
    void EnumSerialPorts();
    void OnBnClickedSearchSerial();
    // The system says that serial ports came or went (a device was plugged
    // in or out): while no port is open the list follows, and a port that
    // appeared is selected.
    void OnPortsChanged();
    void OnBnClickedOpenSerial();

    // ---- Receive path.
    // WM_SERIAL_DATA: reads what waits and parses at once (one frame, as a poll).
    void OnSerialData();
    // The device went away while open: see OnDeviceGone.
    void OnSerialHangUp();
    // Timer 2's tick: reads what an earlier notification left in the driver
    // and parses once.
    void PollReceiveRing();
    void ClearReceiveRing() { m_rxRing.ClearReceiveRing(); }

    // ---- Timers: the owner of the Timers calls this for every tick.
    void OnTimer(int id);

    // ---- Tabs and language.
    void SetCurrentTab(int tab) { m_currentTab = tab; }
    void SetLanguage(std::uint8_t language);
    std::string_view LoadText(int id) const { return LoadString(id, language_); }

    // ---- Firmware page (messages 2026 and 2024).
    // Open File: the file dialog, then LoadFirmware with the chosen path.
    void OpenFirmwareFile();
    // Loads `path` as the firmware file: the path display shows it, the log
    // its version line (or why it cannot be sent). The front ends' one way in.
    FirmwareLoadResult LoadFirmware(std::string path);
    // The same for a file read already (one load shared by several ports):
    // the path display shows its path, the log its version line.
    FirmwareLoadResult UseFirmware(std::shared_ptr<const LoadedFirmware> firmware);
    void DownloadFirmware() { upgrade_.DownloadFirmware(); }
    // Download of the file LoadFirmware just loaded, without reading it
    // again; ends at once with no_file when the last load failed.
    void StartUpgrade();

    // ---- Upgrade procedure (see upgrade/upgrade_procedure.h).
    const UpgradeProcedure& upgrade() const { return upgrade_; }
    void UpgradeTick() { upgrade_.UpgradeTick(); }
    void OnConnectTimeout() { upgrade_.OnConnectTimeout(); }
    void OnUpgradeReply(const std::uint8_t* frame) { upgrade_.OnUpgradeReply(frame); }
    void SendStartCommand() { upgrade_.SendStartCommand(); }
    PacketResult SendImagePacket(int board, std::uint32_t index) {
        return upgrade_.SendImagePacket(board, index);
    }
    PacketResult SendBoardPacket(int board, std::uint32_t index) {
        return upgrade_.SendBoardPacket(board, index);
    }
    void FinishUpgrade() { upgrade_.FinishUpgrade(); }
    void RestorePort() { upgrade_.RestorePort(); }

    // The device went away (hang-up, or a write that failed for good): the
    // port is closed as by Close Serial, one log line says so, a running
    // upgrade ends with device_lost and a timed calibration request at once.
    void OnDeviceGone();

    // ---- Calibration: the pages' buttons, message 2032, the reply decoder
    // and the attitude page's timer 3, all kept by the calibration procedure.
    void OnSendCommand(std::uint8_t* send_buf, int payload_len) {
        calibration_.OnSendCommand(send_buf, payload_len);
    }
    void OnCalibrationReply(const std::uint8_t* frame) {
        calibration_.OnCalibrationReply(frame, m_currentTab);
    }
    void OnAttitudeTimer() { calibration_.OnAttitudeTimer(); }
    void OnBnClickedInitGyro() { calibration_.OnBnClickedInitGyro(); }
    void OnBnClickedCalibrAcc() { calibration_.OnBnClickedCalibrAcc(); }
    void OnBnClickedReadAcc() { calibration_.OnBnClickedReadAcc(); }
    void OnBnClickedResetPara() { calibration_.OnBnClickedResetPara(); }
    void OnBnClickedReadVer() { calibration_.OnBnClickedReadVer(); }
    void OnBnClickedSaveAll() { calibration_.OnBnClickedSaveAll(); }
    void OnBnClickedUp() { calibration_.OnBnClickedUp(); }
    void OnBnClickedDown() { calibration_.OnBnClickedDown(); }
    void OnBnClickedMiddle() { calibration_.OnBnClickedMiddle(); }
    void OnBnClickedLeft() { calibration_.OnBnClickedLeft(); }
    void OnBnClickedRight() { calibration_.OnBnClickedRight(); }
    void OnBnClickedSave() { calibration_.OnBnClickedSave(); }
    CalibrationProcedure& calibration() { return calibration_; }
    const CalibrationProcedure& calibration() const { return calibration_; }

    // ---- State the front ends and tests read.
    CGimbalLink& link() { return *m_pLink; }
    // The path Open File stored, and the last file read from it (kept when a
    // later read fails); null until a read succeeded.
    const std::string& firmware_path() const { return firmware_path_; }
    const std::shared_ptr<const LoadedFirmware>& firmware() const { return firmware_; }
    LogConsole& log() { return log_; }
    Language language() const { return language_; }
    bool receive_paused() const { return receive_paused_; }
    bool hung_up() const { return hung_up_; }

    std::unique_ptr<CGimbalLink> m_pLink;
    std::vector<std::string> listed_ports_;  // the port list as last shown
    int m_currentTab = 0;
    int m_baudRate = 0;
    // The loaded file's kind and packet total (see firmware/firmware_loader.h).
    int m_firmwareKind = 0;
    int m_totalPackets = 0;
    std::uint8_t g_language = LANG_ENGLISH;

  private:
    friend class UpgradeProcedure;

    // Loads the stored path again (Download does, so a file changed on disk
    // is sent as it is now).
    FirmwareLoadResult ReloadFirmware();
    // Takes a load's result into the window: message box or log lines, kind,
    // packet total and progress range.
    void ApplyLoad(const FirmwareLoadResult& result);
    // Reads what the driver holds into the ring, as far as it has room.
    void ReadAvailable();
    // One poll of the ring: at most one frame, dispatched by the selected tab.
    void ParseOnce();
    // After a served packet the gimbal needs a quiet line: receiving and the
    // timers are held as a busy user-interface thread would hold them.
    void StartPacketPause();
    void EndPacketPause();
    // Timer 2 runs only while bytes wait for a later poll: a notification is
    // parsed at once and leaves the ring empty, so an idle tick would only
    // wake the thread 200 times a second.
    void ScheduleReceivePoll();

    // Calls `f(listener)` for every listener, in the order they were added.
    template <typename F>
    void Notify(F&& f) {
        for (CoreListener* listener : listeners_) f(*listener);
    }

    View& view_;
    TrackedTimers timers_;
    std::vector<CoreListener*> listeners_;
    PortDiscovery& discovery_;
    MainWindowOptions options_;
    Language language_ = Language::English;
    LogConsole log_;
    SerialNotify* notify_ = nullptr;
    CalibrationProcedure calibration_;

    ReceiveRing m_rxRing;
    FrameAssembler m_frame;
    bool receive_paused_ = false;  // between a served packet and the end of its pause
    bool read_pending_ = false;    // bytes left in the driver because the ring was full
    bool hung_up_ = false;         // the device went away while the port was open
    TimerIdSet held_timers_;       // timers that fell due during the packet pause
    std::string firmware_path_;
    std::shared_ptr<const LoadedFirmware> firmware_;
    bool firmware_loaded_ = false;  // the last load of firmware_path_ succeeded
    UpgradeProcedure upgrade_{*this};
};

}  // namespace gimbal
