#pragma once
// One gimbal on one serial port: the port, the receive path, the upgrade and
// the calibration commands. Operations go in, typed events come out to the
// listeners; nothing here knows of pages, controls, tabs or message boxes.
// Everything runs on the thread that drives the session (the window's
// user-interface thread, gimbalctl's event loop).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/calibration_procedure.h"
#include "core/device/device_events.h"
#include "core/firmware/firmware_loader.h"
#include "core/link/frame_parser.h"
#include "core/link/gimbal_link.h"
#include "core/link/receive_ring.h"
#include "core/runtime/timer_id_set.h"
#include "core/runtime/timers.h"
#include "core/runtime/timing.h"
#include "core/upgrade/upgrade_procedure.h"

namespace gimbal {

struct DeviceOptions {
    // Pause after a served packet; the device's pace. 0: none.
    std::chrono::milliseconds packet_pause = timing::kServedPacketPause;
    // The clock behind time stamps in the log; null: the system's.
    std::function<std::time_t()> clock{};
};

// Where a verified frame goes: the upgrade procedure's replies or the
// calibration command set's. The window decides by its selected page.
enum class ReplyRoute { upgrade, calibration };

// The session's timers, with a record of which ones run: a tick held during
// the packet pause, or a timed request, is acted on only while its timer
// still runs.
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

// The session lends its upgrade and its calibration command set the narrow
// hosts they run on; they see nothing else of it.
class DeviceSession : private UpgradeHost, private CalibrationHost {
  public:
    static constexpr int kBaudRate = 115200;

    // `port` replaces the system's serial port (tests, tracing); null: the system's.
    DeviceSession(Timers& timers, std::unique_ptr<SerialPort> port = nullptr,
                  DeviceOptions options = {});
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The listener must outlive the session or be removed first.
    void AddListener(DeviceListener* listener);
    void RemoveListener(DeviceListener* listener);
    // Where the port's watcher reports; its owner calls OnSerialData and
    // OnSerialHangUp on the session's thread.
    void SetSerialNotify(SerialNotify* notify) { notify_ = notify; }

    // ---- Port.
    // Opens `name` (an open port is left as it is); the name is kept for the
    // upgrade's reopen. Tells OnPortOpened or OnPortOpenFailed.
    bool Open(std::string_view name);
    void Close();
    bool is_open() const { return link_.is_open(); }
    // The name the next open (and the upgrade's reopen) uses.
    void SetPortName(std::string_view name) { port_name_ = name; }
    const std::string& port_name() const { return port_name_; }
    const SerialError& last_error() const { return link_.com().last_error(); }

    // ---- Firmware.
    // Reads and checks `path` (logs its version line, or why it cannot be sent).
    FirmwareLoadResult LoadFirmware(std::string path);
    // Takes a firmware read earlier (one load serves several ports) as
    // LoadFirmware takes a file; nothing when `firmware` is null.
    FirmwareLoadResult UseFirmware(std::shared_ptr<const LoadedFirmware> firmware);
    // Loads `path` again, as Download does, and starts the upgrade; an empty
    // path ends at once with no_file. Refused while an upgrade runs.
    void Download(std::string_view path);
    // Upgrades with the file just loaded: the port is reopened on a clean
    // line and the handshake starts. Ends at once with no_file when the last
    // load failed, with port_failed when the port does not open. Refused
    // while an upgrade runs.
    void Upgrade();
    // True while an upgrade runs, after saying in the log (`refusal`) that
    // what was asked waits for its end; the upgrade is left as it is.
    bool RefusedWhileUpgrading(StringId refusal);
    // The file the last load read (also when it was refused).
    const std::string& firmware_path() const { return firmware_path_; }
    // The last file read (kept when a later read fails); null before any.
    const std::shared_ptr<const LoadedFirmware>& firmware() const { return firmware_; }
    int firmware_kind() const override { return firmware_kind_; }
    int total_packets() const override { return total_packets_; }

    // ---- Calibration: sends a row of the command table.
    void Calibrate(const CalibrationCommand& command);
    // Frames and writes a payload at send_buf[4..) that a caller built itself.
    // False when the port is closed (nothing is sent).
    bool SendPayload(std::uint8_t* send_buf, int payload_len) override;
    // Read the versions: the read-version row.
    void ReadVersions();

    // ---- Receive path.
    void SetReplyRoute(ReplyRoute route) { route_ = route; }
    // The watcher's notice: reads what waits and parses at once.
    void OnSerialData();
    // The device went away while open.
    void OnSerialHangUp();
    // The port's queued bytes are taken by the driver, or given up.
    void OnSerialWritten();
    // A verified frame, as the receive path hands it on: to the upgrade or
    // to the calibration command set, by the reply route.
    void OnFrame(const std::uint8_t* frame);
    // The owner of the Timers calls this for every tick.
    void OnTimer(int id);

    // ---- State.
    const UpgradeProcedure& upgrade() const { return upgrade_; }
    const CalibrationProcedure& calibration() const { return calibration_; }
    CGimbalLink& link() override { return link_; }
    const CGimbalLink& link() const { return link_; }
    bool receive_paused() const { return receive_paused_; }
    // A frame waits for the driver to take it; the session is held meanwhile.
    bool write_in_flight() const override { return write_in_flight_; }
    bool hung_up() const override { return hung_up_; }

  private:
    // Opens or closes as the serial bar's button does.
    void TogglePort() override;
    FirmwareLoadResult ReloadFirmware();
    // Takes a load's result as the firmware to send and tells of it.
    void ApplyLoad(const FirmwareLoadResult& result);
    void ReadAvailable();
    void ParseOnce();
    void PollReceiveRing();
    // After a whole frame was written: when part of it still waits in the
    // port's queue, holds the session until the driver takes it (as if the
    // thread were held in the write, while other ports go on) and says so.
    bool HoldWhileQueued() override;
    // The session stands still (no receive, timers held) during the packet
    // pause and while a frame waits for the driver.
    bool held() const { return receive_paused_ || write_in_flight_; }
    // Fires the timers held and fetches the bytes that came meanwhile.
    void ReleaseHeld();
    void StartPacketPause() override;
    void EndPacketPause();
    // Timer 2 runs only while bytes wait for a later poll: a notification is
    // parsed at once and leaves the ring empty, so an idle tick would only
    // wake the thread 200 times a second.
    void ScheduleReceivePoll();
    // The device went away (hang-up, or a write that failed for good): the
    // port is closed, the log says so, a running upgrade ends with
    // device_lost and a timed calibration request at once.
    void OnDeviceGone() override;
    void Log(StringId string_id) override;
    void LogTimeStamp() override;

    // ---- The rest of what the upgrade and the calibration run on.
    Timers& timers() override { return timers_; }
    std::chrono::milliseconds packet_pause() const override { return options_.packet_pause; }
    const LoadedFirmware* loaded_firmware() const override { return firmware_.get(); }
    void TellUpgradeStarted() override;
    void TellUpgradeState(UpgradeState state) override;
    void TellUpgradeProgress(const UpgradeProgress& progress) override;
    void TellUpgradeEnded(const UpgradeResult& result) override;
    void TellCalibrationReply(const CalibrationReply& reply,
                              const CalibrationCommand* command) override;
    void TellCalibrationFailed(const CalibrationCommand& command,
                               CalibrationOutcome outcome) override;
    void Emit(const LogEntry& entry);

    template <typename F>
    void Notify(F&& f) {
        for (DeviceListener* listener : listeners_) f(*listener);
    }

    TrackedTimers timers_;
    DeviceOptions options_;
    std::vector<DeviceListener*> listeners_;
    SerialNotify* notify_ = nullptr;
    CGimbalLink link_;
    std::string port_name_;
    ReplyRoute route_ = ReplyRoute::upgrade;

    ReceiveRing ring_;
    FrameAssembler frame_;
    bool receive_paused_ = false;   // between a served packet and the end of its pause
    bool write_in_flight_ = false;  // a frame waits in the port's queue
    bool read_pending_ = false;     // bytes left in the driver because the ring was full
    bool hung_up_ = false;          // the device went away while the port was open
    TimerIdSet held_timers_;        // timers that fell due during the packet pause

    std::string firmware_path_;
    std::shared_ptr<const LoadedFirmware> firmware_;
    bool firmware_loaded_ = false;  // the last load of firmware_path_ succeeded
    int firmware_kind_ = kKindThreeBoards;
    int total_packets_ = 0;

    CalibrationProcedure calibration_{*this};
    UpgradeProcedure upgrade_{*this};
};

}  // namespace gimbal
