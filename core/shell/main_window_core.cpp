#include "core/shell/main_window_core.h"

#include <algorithm>

#include "core/firmware/firmware_loader.h"
#include "core/serial/port_name.h"
#include "core/shell/messages.h"

namespace gimbal {
namespace {

constexpr int kStringDeviceGone = 180;
constexpr int kStringIllegal = 107;
constexpr int kStringTooLarge = 116;
constexpr int kStringVersions = 143;

}  // namespace

MainWindowCore::MainWindowCore(View& view, Timers& timers, PortDiscovery& discovery,
                               std::unique_ptr<SerialPort> port, MainWindowOptions options)
    : m_pLink(std::make_unique<CGimbalLink>(std::move(port))),
      view_(view),
      timers_(timers),
      discovery_(discovery),
      options_(std::move(options)),
      log_(view, language_, options_.clock),
      calibration_(view, timers_, *m_pLink, language_, listeners_) {
    log_.SetEntryObserver(
        [this](std::string_view entry) { Notify([&](CoreListener& l) { l.OnLogEntry(entry); }); });
}

MainWindowCore::~MainWindowCore() {
    // The window never destroys its link; a core that is destroyed (tests,
    // gimbalctl) releases the port and its watcher first.
    if (m_pLink) m_pLink->com().close();
}

void MainWindowCore::AddListener(CoreListener* listener) {
    if (listener != nullptr) listeners_.push_back(listener);
}

void MainWindowCore::RemoveListener(CoreListener* listener) {
    std::erase(listeners_, listener);
}

void MainWindowCore::InitMainWindow(std::uint8_t language) {
    SetLanguage(language);
    EnumSerialPorts();
    log_.AppendLog(LoadText(102));
    log_.AppendLog(LoadText(103));
    log_.AppendLog(LoadText(104));
    m_firmwareKind = kKindThreeBoards;
}

// ------------------------------------------------------------- firmware file

void MainWindowCore::OpenFirmwareFile() {
    std::string path;
    if (!view_.ChooseFirmwareFile(fixed_text::kFirmwareFilter, &path)) return;
    LoadFirmware(std::move(path));
}

FirmwareLoadResult MainWindowCore::LoadFirmware(std::string path) {
    view_.SetPathText(path);
    firmware_path_ = std::move(path);
    return ReloadFirmware();
}

FirmwareLoadResult MainWindowCore::UseFirmware(std::shared_ptr<const LoadedFirmware> firmware) {
    FirmwareLoadResult result = LoadResultFor(std::move(firmware));
    if (!result.firmware) return result;
    view_.SetPathText(result.firmware->path());
    firmware_path_ = result.firmware->path();
    ApplyLoad(result);
    return result;
}

FirmwareLoadResult MainWindowCore::ReloadFirmware() {
    FirmwareLoadResult result = ReadFirmwareFile(firmware_path_);
    ApplyLoad(result);
    return result;
}

void MainWindowCore::ApplyLoad(const FirmwareLoadResult& result) {
    firmware_loaded_ = result.ok();
    if (result.outcome == LoadOutcome::file_error) {
        // The previous file stays; the kind is what the name alone gives.
        m_firmwareKind = KindFromName(firmware_path_);
        view_.MessageBox({std::string(fixed_text::kFileOpenError), {}, result.reason});
        return;
    }
    firmware_ = result.firmware;
    const FirmwareSummary& s = firmware_->summary();
    m_firmwareKind = s.kind;
    if (result.outcome == LoadOutcome::illegal) {
        view_.SetPathText("");
        log_.AppendLog(LoadText(kStringIllegal));
        return;
    }
    const std::string format(LoadText(kStringVersions));
    log_.AppendLogFormat(format.c_str(), s.hardware_version(), s.firmware_version());
    if (result.outcome == LoadOutcome::too_large) {
        // The packet index is one byte on the wire: such an image cannot be sent.
        log_.AppendLog(LoadText(kStringTooLarge));
        return;
    }
    m_totalPackets = s.total_packets;
    view_.SetProgressRange(0, s.progress_upper);
    view_.SetProgressPos(0);
    upgrade_.SetProgressUpper(s.progress_upper);
}

void MainWindowCore::StartUpgrade() {
    if (!firmware_loaded_) {
        UpgradeResult result;
        result.outcome = UpgradeOutcome::no_file;
        Notify([&](CoreListener& l) { l.OnUpgradeEnded(result); });
        return;
    }
    upgrade_.StartLoaded();
}

// ---------------------------------------------------------------- serial bar

void MainWindowCore::EnumSerialPorts() {
    // The registry's list on Windows, the serial devices that exist on Linux.
    listed_ports_ = SortPortNames(discovery_.EnumSerialPorts());
    view_.SetPortList(listed_ports_, listed_ports_.empty() ? -1 : 0);
}

void MainWindowCore::OnPortsChanged() {
    // An open port keeps the list as it was (it is disabled then).
    if (m_pLink->m_open == 1) return;
    std::vector<std::string> names = SortPortNames(discovery_.EnumSerialPorts());
    if (names == listed_ports_) return;
    // A port that appeared is the gimbal just plugged in: it is chosen.
    // Otherwise the chosen port stays chosen while it is there.
    const auto index_of = [&names](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    };
    int selected = -1;
    for (std::size_t i = 0; i < names.size() && selected < 0; ++i)
        if (std::find(listed_ports_.begin(), listed_ports_.end(), names[i]) == listed_ports_.end())
            selected = static_cast<int>(i);
    if (selected < 0) {
        const std::optional<std::string> chosen = view_.SelectedPort();
        selected = chosen ? index_of(*chosen) : -1;
        if (selected < 0 && !names.empty()) selected = 0;
    }
    listed_ports_ = std::move(names);
    view_.SetPortList(listed_ports_, selected);
}

void MainWindowCore::OnBnClickedSearchSerial() {
    EnumSerialPorts();
}

void MainWindowCore::OnBnClickedOpenSerial() {
    const std::optional<std::string> port = view_.SelectedPort();
    m_baudRate = kBaudRate;
    m_pLink->ToggleOpen(notify_, port.value_or(std::string()), m_baudRate, view_);
    if (m_pLink->m_open == 1) {
        view_.EnableControl(Page::Main, idc::PortList, false);
        view_.EnableControl(Page::Main, idc::SearchSerial, false);
        view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(122));
        // Windows hands out ever higher COM numbers to a gimbal plugged into
        // new sockets; from 500 on its record of used numbers is wiped.
        const std::optional<int> number = ParseComPort(port.value_or(std::string()));
        if (number && *number >= kArbiterResetFrom &&
            discovery_.ResetComNameArbiter() == ArbiterReset::key_not_opened)
            view_.MessageBox({std::string(fixed_text::kRunAsAdministrator),
                              std::string(fixed_text::kWarningCaption),
                              {}});
        ClearReceiveRing();
        read_pending_ = false;
        receive_paused_ = false;
        hung_up_ = false;
        ScheduleReceivePoll();
    } else {
        view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(121));
        view_.EnableControl(Page::Main, idc::PortList, true);
        view_.EnableControl(Page::Main, idc::SearchSerial, true);
        timers_.KillTimer(TIMER_RECEIVE);
        timers_.KillTimer(TIMER_PACKET_PAUSE);
        receive_paused_ = false;
        held_timers_.clear();
    }
}

// -------------------------------------------------------------- receive path

void MainWindowCore::OnSerialData() {
    // During the pause after a served packet the bytes wait in the driver.
    if (receive_paused_) return;
    ReadAvailable();
    // Parsing now rather than on the next poll saves half a poll period per
    // request; the per-poll rules hold as they do for the timer's poll.
    ParseOnce();
    ScheduleReceivePoll();
}

void MainWindowCore::ReadAvailable() {
    if (receive_paused_ || m_pLink->m_open != 1) return;
    std::uint8_t buffer[256];
    // Take no more than the ring can hold; the rest stays in the driver until
    // the parser has made room.
    const int room = m_rxRing.Free();
    const int capacity =
        room < static_cast<int>(sizeof buffer) ? room + 1 : static_cast<int>(sizeof buffer);
    const int got = capacity > 1 ? m_pLink->com().read(buffer, capacity) : 0;
    for (int i = 0; i < got; ++i) m_rxRing.PushReceiveByte(buffer[i]);
    read_pending_ = got == capacity - 1;
}

void MainWindowCore::OnSerialHangUp() {
    // A late notice from a port already closed (or reopened) is not news.
    if (m_pLink->m_open != 1 || !m_pLink->com().is_open()) return;
    OnDeviceGone();
}

void MainWindowCore::OnDeviceGone() {
    if (m_pLink->m_open != 1) return;
    hung_up_ = true;
    // The port's own account of it, before closing the port forgets it.
    const std::string reason = m_pLink->com().last_error().Describe();
    // Close Serial: the bar, the controls and the timers as after the button.
    OnBnClickedOpenSerial();
    held_timers_.clear();
    log_.AppendLog(LoadText(kStringDeviceGone));
    upgrade_.OnDeviceLost(reason);
    calibration_.OnDeviceLost();
    // The upgrade's end unlocked the controls; without an upgrade they were free.
    Notify([](CoreListener& l) { l.OnDeviceLost(); });
}

void MainWindowCore::PollReceiveRing() {
    if (read_pending_) ReadAvailable();
    ParseOnce();
    ScheduleReceivePoll();
}

void MainWindowCore::ScheduleReceivePoll() {
    // A frame's handler may have paused receiving or closed the port.
    if (read_pending_ && !receive_paused_ && m_pLink->m_open == 1) {
        if (!timers_.IsRunning(TIMER_RECEIVE))
            timers_.SetTimer(TIMER_RECEIVE, timing::kReceivePoll);
    } else if (timers_.IsRunning(TIMER_RECEIVE)) {
        timers_.KillTimer(TIMER_RECEIVE);
    }
}

void MainWindowCore::ParseOnce() {
    const std::uint8_t* frame = m_frame.PollReceiveRing(m_rxRing, m_pLink->m_parser);
    if (frame == nullptr) return;
    if (m_currentTab == 0)
        OnUpgradeReply(frame);
    else
        OnCalibrationReply(frame);
}

void MainWindowCore::StartPacketPause() {
    if (options_.packet_pause.count() <= 0) {
        EndPacketPause();
        return;
    }
    receive_paused_ = true;
    timers_.SetTimer(TIMER_PACKET_PAUSE, options_.packet_pause);
}

void MainWindowCore::EndPacketPause() {
    timers_.KillTimer(TIMER_PACKET_PAUSE);
    receive_paused_ = false;
    ClearReceiveRing();
    // A timer that fell due while the thread was held fires once now, in id
    // order as a message queue would have coalesced them.
    const TimerIdSet held = held_timers_;
    held_timers_.clear();
    held.ForEach([this](int id) {
        if (receive_paused_) {
            held_timers_.insert(id);  // a tick served a packet again: hold the rest
            return;
        }
        if (timers_.IsRunning(id)) OnTimer(id);
    });
    // Notifications that came during the pause were not acted on; fetch now.
    // The port may have been closed by the packet's own failed write.
    if (!receive_paused_) OnSerialData();
}

// -------------------------------------------------------------------- timers

void MainWindowCore::OnTimer(int id) {
    // During the packet pause the thread is held: ticks wait for its end.
    if (receive_paused_ && id != TIMER_PACKET_PAUSE) {
        held_timers_.insert(id);
        return;
    }
    switch (id) {
        case TIMER_UPGRADE:
            if (upgrade_.running())
                UpgradeTick();
            else
                timers_.KillTimer(TIMER_UPGRADE);
            break;
        case TIMER_RECEIVE:
            PollReceiveRing();
            break;
        case TIMER_CALIBRATION:
            OnAttitudeTimer();
            break;
        case TIMER_CONNECT:
            OnConnectTimeout();
            break;
        case TIMER_PACKET_PAUSE:
            EndPacketPause();
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------------ language

void MainWindowCore::SetLanguage(std::uint8_t language) {
    g_language = language;
    language_ = LanguageFromId(language);

    struct Label {
        Page page;
        int id;
        int string;
    };
    static constexpr Label kMainLabels[] = {
        {Page::Main, idc::SearchSerial, 124},
        {Page::Main, idc::SerialGroup, 125},
    };
    static constexpr Label kPageLabels[] = {
        {Page::Download, idc::OpenFile, 128},        {Page::Download, idc::Download, 129},
        {Page::Setting, idc::InitGyro, 130},         {Page::Setting, idc::CalibrAcc, 131},
        {Page::Setting, idc::ReadAcc, 132},          {Page::Setting, idc::ResetPara, 133},
        {Page::Setting, idc::SaveAll, 134},          {Page::Setting, idc::ReadVer, 135},
        {Page::Setting, idc::GyroLabel, 136},        {Page::Setting, idc::AccLabel, 137},
        {Page::Setting, idc::GyroAccGroup, 138},     {Page::CalibrBotton, idc::JoystickGroup, 149},
        {Page::CalibrBotton, idc::Up, 150},          {Page::CalibrBotton, idc::Down, 151},
        {Page::CalibrBotton, idc::Left, 152},        {Page::CalibrBotton, idc::Right, 153},
        {Page::CalibrBotton, idc::Middle, 154},      {Page::CalibrBotton, idc::Save, 155},
        {Page::CalibrBotton, idc::Value1Label, 163}, {Page::CalibrBotton, idc::Value2Label, 164},
    };
    // The tab items, the Help button and the help panel belong to the window.
    view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(m_pLink->m_open == 1 ? 122 : 121));
    for (const Label& label : kMainLabels)
        view_.SetControlText(label.page, label.id, LoadText(label.string));
    view_.SetControlText(Page::Setting, idc::Status, "");
    log_.Clear();
    for (const Label& label : kPageLabels)
        view_.SetControlText(label.page, label.id, LoadText(label.string));
}

}  // namespace gimbal
