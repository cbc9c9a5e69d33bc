#include "core/device/device_session.h"

#include "core/calibration/commands.h"
#include "core/link/frame.h"
#include "core/ops/outcome_table.h"
#include "core/runtime/timers.h"

namespace gimbal {

DeviceSession::DeviceSession(Timers& timers, std::unique_ptr<SerialPort> port,
                             DeviceOptions options)
    : timers_(timers), options_(std::move(options)), link_(std::move(port)) {
    if (!options_.clock) options_.clock = [] { return std::time(nullptr); };
}

DeviceSession::~DeviceSession() {
    // The port and its watcher go before the notify target they report to.
    link_.com().close();
}

void DeviceSession::AddListener(DeviceListener* listener) {
    if (listener != nullptr) listeners_.push_back(listener);
}

void DeviceSession::RemoveListener(DeviceListener* listener) {
    std::erase(listeners_, listener);
}

// ---------------------------------------------------------------------- log

void DeviceSession::Emit(const LogEntry& entry) {
    Notify([&](DeviceListener& l) { l.OnLog(entry); });
}

void DeviceSession::Log(StringId string_id) {
    Emit(LogEntry{.string_id = string_id});
}

void DeviceSession::LogTimeStamp() {
    Emit(LogEntry{.string_id = LogEntry::kTimeStamp, .time = options_.clock()});
}

void DeviceSession::TellUpgradeStarted() {
    Notify([](DeviceListener& l) { l.OnUpgradeStarted(); });
}

void DeviceSession::TellUpgradeState(UpgradeState state) {
    Notify([&](DeviceListener& l) { l.OnUpgradeStateChanged(state); });
}

void DeviceSession::TellUpgradeProgress(const UpgradeProgress& progress) {
    Notify([&](DeviceListener& l) { l.OnUpgradeProgress(progress); });
}

void DeviceSession::TellUpgradeEnded(const UpgradeResult& result) {
    Notify([&](DeviceListener& l) { l.OnUpgradeEnded(result); });
}

void DeviceSession::TellCalibrationReply(const CalibrationReply& reply,
                                         const CalibrationCommand* command) {
    Notify([&](DeviceListener& l) { l.OnCalibrationReply(reply, command); });
}

void DeviceSession::TellCalibrationFailed(const CalibrationCommand& command,
                                          CalibrationOutcome outcome) {
    Notify([&](DeviceListener& l) { l.OnCalibrationFailed(command, outcome); });
}

// --------------------------------------------------------------------- port

bool DeviceSession::Open(std::string_view name) {
    port_name_ = name;
    if (!is_open()) TogglePort();
    return is_open();
}

void DeviceSession::Close() {
    if (is_open()) TogglePort();
}

void DeviceSession::TogglePort() {
    if (link_.com().is_open() || is_open()) {
        link_.Close();
        timers_.KillTimer(TIMER_RECEIVE);
        timers_.KillTimer(TIMER_PACKET_PAUSE);
        receive_paused_ = false;
        write_in_flight_ = false;
        held_timers_.clear();
        Notify([](DeviceListener& l) { l.OnPortClosed(); });
        return;
    }
    if (!link_.Open(notify_, port_name_, kBaudRate)) {
        const SerialError& error = link_.com().last_error();
        Notify([&](DeviceListener& l) { l.OnPortOpenFailed(error); });
        return;
    }
    ring_.ClearReceiveRing();
    read_pending_ = false;
    receive_paused_ = false;
    write_in_flight_ = false;
    hung_up_ = false;
    Notify([](DeviceListener& l) { l.OnPortOpened(); });
    ScheduleReceivePoll();
}

// ----------------------------------------------------------------- firmware

FirmwareLoadResult DeviceSession::LoadFirmware(std::string path) {
    firmware_path_ = std::move(path);
    return ReloadFirmware();
}

FirmwareLoadResult DeviceSession::UseFirmware(std::shared_ptr<const LoadedFirmware> firmware) {
    FirmwareLoadResult result = LoadResultFor(std::move(firmware));
    if (!result.firmware) return result;
    firmware_path_ = result.firmware->path();
    ApplyLoad(result);
    return result;
}

FirmwareLoadResult DeviceSession::ReloadFirmware() {
    FirmwareLoadResult result = ReadFirmwareFile(firmware_path_);
    ApplyLoad(result);
    return result;
}

void DeviceSession::ApplyLoad(const FirmwareLoadResult& result) {
    firmware_loaded_ = result.ok();
    if (result.outcome == LoadOutcome::file_error) {
        // The previous file stays; the kind is what the name alone gives.
        firmware_kind_ = KindFromName(firmware_path_);
    } else {
        firmware_ = result.firmware;
        const FirmwareSummary& s = firmware_->summary();
        firmware_kind_ = s.kind;
        if (result.outcome == LoadOutcome::illegal) {
            Log(StringId::illegal_file);
        } else {
            Emit(LogEntry{.string_id = StringId::versions,
                          .first = s.hardware_version(),
                          .second = s.firmware_version(),
                          .formatted = true});
            // The packet index is one byte on the wire: such an image cannot be sent.
            if (result.outcome == LoadOutcome::too_large) Log(StringId::file_too_large);
        }
        if (result.ok()) {
            total_packets_ = s.total_packets;
            upgrade_.SetProgressUpper(s.progress_upper);
        }
    }
    Notify([&](DeviceListener& l) { l.OnFirmwareLoaded(result); });
}

bool DeviceSession::RefusedWhileUpgrading(StringId refusal) {
    if (!upgrade_.running()) return false;
    Log(refusal);
    return true;
}

void DeviceSession::Download(std::string_view path) {
    // A second start would reload the file and reopen the port under the
    // running one.
    if (RefusedWhileUpgrading(StringId::download_refused_upgrading)) return;
    if (path.empty()) {
        UpgradeResult result;
        result.outcome = UpgradeOutcome::no_file;
        TellUpgradeEnded(result);
        return;
    }
    const FirmwareLoadResult loaded = LoadFirmware(std::string(path));
    if (!loaded.ok()) {
        TellUpgradeEnded(UpgradeResultOf(loaded));
        return;
    }
    upgrade_.Start();
}

void DeviceSession::Upgrade() {
    if (RefusedWhileUpgrading(StringId::download_refused_upgrading)) return;
    if (!firmware_loaded_) {
        UpgradeResult result;
        result.outcome = UpgradeOutcome::no_file;
        TellUpgradeEnded(result);
        return;
    }
    upgrade_.Start();
}

// -------------------------------------------------------------- calibration

void DeviceSession::Calibrate(const CalibrationCommand& command) {
    calibration_.Send(command);
}

void DeviceSession::ReadVersions() {
    if (const CalibrationCommand* row = FindCalibrationCommand("read-version")) Calibrate(*row);
}

bool DeviceSession::SendPayload(std::uint8_t* send_buf, int payload_len) {
    if (!is_open()) return false;
    // The frame is completed inside the sender's buffer; refuse what cannot fit.
    if (send_buf == nullptr || payload_len < 0 || payload_len > kSendBufSize - frame::kOverhead)
        return true;
    // A failed calibration write is not reported, as the command's own
    // time-out or the missing reply says enough; a lost device is.
    if (link_.SendFrame(send_buf, payload_len) == payload_len + frame::kOverhead) HoldWhileQueued();
    return true;
}

bool DeviceSession::HoldWhileQueued() {
    if (link_.com().write_status() != WriteStatus::pending) return false;
    write_in_flight_ = true;
    return true;
}

void DeviceSession::OnSerialWritten() {
    if (!write_in_flight_ || !is_open()) return;
    const WriteStatus status = link_.com().write_status();
    if (status == WriteStatus::pending) return;  // a later write still waits
    write_in_flight_ = false;
    if (status == WriteStatus::failed) {
        const SerialError& error = link_.com().last_error();
        if (error.code == SerialErrc::device_lost || hung_up_) {
            OnDeviceGone();
            return;
        }
        upgrade_.OnQueuedWriteFailed();
    } else if (upgrade_.OnQueuedWriteTaken()) {
        return;  // a served packet: its pause releases the session when it ends
    }
    if (!held()) ReleaseHeld();
}

// ------------------------------------------------------------- receive path

void DeviceSession::OnSerialData() {
    // During the pause after a served packet, and while a frame waits for
    // the driver, the bytes wait in the driver.
    if (held()) return;
    ReadAvailable();
    // Parsing now rather than on the next poll saves half a poll period per
    // request; the per-poll rules hold as they do for the timer's poll.
    ParseOnce();
    ScheduleReceivePoll();
}

void DeviceSession::ReadAvailable() {
    if (held() || !is_open()) return;
    std::uint8_t buffer[256];
    // Take no more than the ring can hold; the rest stays in the driver until
    // the parser has made room.
    const int room = ring_.Free();
    const int capacity =
        room < static_cast<int>(sizeof buffer) ? room + 1 : static_cast<int>(sizeof buffer);
    const int got = capacity > 1 ? link_.com().read(buffer, capacity) : 0;
    for (int i = 0; i < got; ++i) ring_.PushReceiveByte(buffer[i]);
    read_pending_ = got == capacity - 1;
}

void DeviceSession::OnSerialHangUp() {
    // A late notice from a port already closed (or reopened) is not news.
    if (!is_open() || !link_.com().is_open()) return;
    OnDeviceGone();
}

void DeviceSession::OnDeviceGone() {
    if (!is_open()) return;
    hung_up_ = true;
    // The port's own account of it, before closing the port forgets it.
    const std::string reason = link_.com().last_error().Describe();
    TogglePort();
    Log(StringId::device_lost);
    upgrade_.OnDeviceLost(reason);
    calibration_.OnDeviceLost();
    Notify([&](DeviceListener& l) { l.OnDeviceLost(reason); });
}

void DeviceSession::PollReceiveRing() {
    if (read_pending_) ReadAvailable();
    ParseOnce();
    ScheduleReceivePoll();
}

void DeviceSession::ScheduleReceivePoll() {
    // A frame's handler may have paused receiving or closed the port.
    if (read_pending_ && !held() && is_open()) {
        if (!timers_.IsRunning(TIMER_RECEIVE))
            timers_.SetTimer(TIMER_RECEIVE, timing::kReceivePoll);
    } else if (timers_.IsRunning(TIMER_RECEIVE)) {
        timers_.KillTimer(TIMER_RECEIVE);
    }
}

void DeviceSession::ParseOnce() {
    const std::uint8_t* frame = frame_.PollReceiveRing(ring_, link_.parser());
    if (frame != nullptr) OnFrame(frame);
}

void DeviceSession::OnFrame(const std::uint8_t* frame) {
    if (route_ == ReplyRoute::upgrade)
        upgrade_.OnUpgradeReply(frame);
    else
        calibration_.OnCalibrationReply(frame);
}

void DeviceSession::StartPacketPause() {
    if (options_.packet_pause.count() <= 0) {
        EndPacketPause();
        return;
    }
    receive_paused_ = true;
    timers_.SetTimer(TIMER_PACKET_PAUSE, options_.packet_pause);
}

void DeviceSession::EndPacketPause() {
    timers_.KillTimer(TIMER_PACKET_PAUSE);
    receive_paused_ = false;
    ring_.ClearReceiveRing();
    ReleaseHeld();
}

void DeviceSession::ReleaseHeld() {
    // A timer that fell due while the thread was held fires once now, in id
    // order as a message queue would have coalesced them.
    const TimerIdSet due = held_timers_;
    held_timers_.clear();
    due.ForEach([this](int id) {
        if (held()) {
            held_timers_.insert(id);  // a tick held the session again: hold the rest
            return;
        }
        if (timers_.IsRunning(id)) OnTimer(id);
    });
    // Notifications that came meanwhile were not acted on; fetch now. The
    // port may have been closed by a failed write.
    if (!held()) OnSerialData();
}

// ------------------------------------------------------------------- timers

void DeviceSession::OnTimer(int id) {
    // During the packet pause, and while a frame waits for the driver, the
    // thread is held: ticks wait for its end.
    if (held() && id != TIMER_PACKET_PAUSE) {
        held_timers_.insert(id);
        return;
    }
    switch (id) {
        case TIMER_UPGRADE:
            if (upgrade_.running())
                upgrade_.UpgradeTick();
            else
                timers_.KillTimer(TIMER_UPGRADE);
            break;
        case TIMER_RECEIVE:
            PollReceiveRing();
            break;
        case TIMER_CALIBRATION:
            calibration_.OnAttitudeTimer();
            break;
        case TIMER_CONNECT:
            upgrade_.OnConnectTimeout();
            break;
        case TIMER_PACKET_PAUSE:
            EndPacketPause();
            break;
        case TIMER_NO_PROGRESS:
            upgrade_.OnNoProgress();
            break;
        default:
            break;
    }
}

}  // namespace gimbal
