#include "core/shell/main_window_core.h"

#include "core/firmware/firmware_loader.h"
#include "core/serial/port_name.h"
#include "core/shell/messages.h"

namespace gimbal {

MainWindowCore::MainWindowCore(View& view, Timers& timers, PortDiscovery& discovery,
                               std::unique_ptr<SerialPort> port, MainWindowOptions options)
    : m_pLink(std::make_unique<CGimbalLink>(std::move(port))),
      view_(view),
      timers_(timers),
      discovery_(discovery),
      options_(std::move(options)),
      log_(view, language_, options_.clock),
      calibration_(view, timers, *m_pLink, language_, listeners_) {}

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

void MainWindowCore::InitMainWindow() {
    SetLanguage(LANG_ENGLISH);
    EnumSerialPorts();
    log_.AppendLog(LoadText(102));
    log_.AppendLog(LoadText(103));
    log_.AppendLog(LoadText(104));
    m_firmwareKind = kKindThreeBoards;
}

// ---------------------------------------------------------------- serial bar

void MainWindowCore::EnumSerialPorts() {
    // The registry's list on Windows, the serial devices that exist on Linux.
    const auto names = SortPortNames(discovery_.EnumSerialPorts());
    view_.SetPortList(names, names.empty() ? -1 : 0);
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
        timers_.SetTimer(TIMER_RECEIVE, timing::kReceivePoll);
    } else {
        view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(121));
        view_.EnableControl(Page::Main, idc::PortList, true);
        view_.EnableControl(Page::Main, idc::SearchSerial, true);
        timers_.KillTimer(TIMER_RECEIVE);
        timers_.KillTimer(TIMER_PACKET_PAUSE);
        receive_paused_ = false;
    }
}

// -------------------------------------------------------------- receive path

void MainWindowCore::OnSerialData() {
    // During the pause after a served packet the bytes wait in the driver.
    if (receive_paused_) return;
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
    hung_up_ = true;
}

void MainWindowCore::PollReceiveRing() {
    if (read_pending_) OnSerialData();
    const std::uint8_t* frame = m_frame.PollReceiveRing(m_rxRing, m_pLink->m_parser);
    if (frame == nullptr) return;
    if (m_currentTab == 0)
        OnUpgradeReply(frame);
    else
        OnCalibrationReply(frame);
}

void MainWindowCore::EndPacketPause() {
    timers_.KillTimer(TIMER_PACKET_PAUSE);
    receive_paused_ = false;
    ClearReceiveRing();
    timers_.SetTimer(TIMER_RECEIVE, timing::kReceivePoll);
    // Notifications that came during the pause were not acted on; fetch now.
    OnSerialData();
}

// -------------------------------------------------------------------- timers

void MainWindowCore::OnTimer(int id) {
    switch (id) {
        case TIMER_UPGRADE:
            if (m_upgradeRunning)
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
