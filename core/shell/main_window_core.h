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
#include "core/link/frame_parser.h"
#include "core/link/gimbal_link.h"
#include "core/link/receive_ring.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"
#include "core/serial/port_discovery.h"
#include "core/shell/log_console.h"
#include "core/shell/timers.h"
#include "core/shell/timing.h"
#include "core/shell/view.h"

namespace gimbal {

// Result of a packet sender.
enum class PacketResult { data_sent, end_sent, out_of_range };

struct MainWindowOptions {
    // Pause after a served packet; the device's pace. 0: none.
    std::chrono::milliseconds packet_pause = timing::kServedPacketPause;
    // Test hook: the clock behind AppendTimeStamp.
    LogConsole::Clock clock;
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
    void InitMainWindow();

    // ---- Serial bar.
    void EnumSerialPorts();
    void OnBnClickedSearchSerial();
    void OnBnClickedOpenSerial();

    // ---- Receive path.
    void OnSerialData();    // WM_SERIAL_DATA
    void OnSerialHangUp();  // the device went away while open
    void PollReceiveRing();
    void ClearReceiveRing() { m_rxRing.ClearReceiveRing(); }

    // ---- Timers: the owner of the Timers calls this for every tick.
    void OnTimer(int id);

    // ---- Tabs and language.
    void SetCurrentTab(int tab) { m_currentTab = tab; }
    void SetLanguage(std::uint8_t language);
    std::string_view LoadText(int id) const { return LoadString(id, language_); }

    // ---- Firmware page (messages 2026 and 2024).
    void OpenFirmwareFile();
    void DownloadFirmware();

    // ---- Upgrade procedure.
    void UpgradeTick();
    void OnConnectTimeout();
    void OnUpgradeReply(const std::uint8_t* frame);
    void SendStartCommand();
    PacketResult SendImagePacket(int board, std::uint32_t index);
    PacketResult SendBoardPacket(int board, std::uint32_t index);
    void FinishUpgrade();
    void RestorePort();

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
    LogConsole& log() { return log_; }
    Language language() const { return language_; }
    bool receive_paused() const { return receive_paused_; }
    bool hung_up() const { return hung_up_; }

    std::unique_ptr<CGimbalLink> m_pLink;
    int m_currentTab = 0;
    int m_baudRate = 0;
    int m_firmwareKind = 0;
    int m_totalPackets = 0;
    int m_upgradeRunning = 0;
    int m_shownCount = 0;
    std::uint8_t m_portWasOpen = 0;
    std::uint8_t g_language = LANG_ENGLISH;

  private:
    // Upgrade helpers.
    void ServePacketRequest(int board, std::uint32_t index);
    void ProgressThreeBoards();
    void ProgressTwoBoards();
    void ProgressThreeImages();
    void StopUpgrade(bool restore_port);
    void EndPacketPause();

    // Calls `f(listener)` for every listener, in the order they were added.
    template <typename F>
    void Notify(F&& f) {
        for (CoreListener* listener : listeners_) f(*listener);
    }

    View& view_;
    Timers& timers_;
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
};

}  // namespace gimbal
