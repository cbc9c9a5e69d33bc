#include "web/wasm/web_session.h"

#include "core/calibration/commands.h"
#include "web/wasm/event_json.h"
#include "web/wasm/host.h"

namespace gimbal::web {
namespace {

void Emit(const std::string& json) {
    gimbal_host_event(json.c_str());
}

}  // namespace

WebSession::WebSession(std::uint8_t language, std::chrono::milliseconds packet_pause)
    : view_([](const MessageBoxRequest& request) {
          Emit(MessageEventJson(request.text, request.detail));
      }) {
    auto port = std::make_unique<HostPort>();
    port_ = port.get();
    MainWindowOptions options;
    options.packet_pause = packet_pause;
    core_ = std::make_unique<MainWindowCore>(view_, timers_, discovery_, std::move(port), options);
    core_->AddListener(this);
    core_->InitMainWindow(language);
}

WebSession::~WebSession() {
    core_->RemoveListener(this);
}

bool WebSession::OpenPort() {
    if (core_->link().m_open != 1) core_->OnBnClickedOpenSerial();
    return core_->link().m_open == 1;
}

void WebSession::ClosePort() {
    if (core_->link().m_open == 1 && !running()) core_->OnBnClickedOpenSerial();
}

void WebSession::Feed(const std::uint8_t* bytes, std::size_t count) {
    if (port_->Feed(bytes, count) != 0) core_->OnSerialData();
}

void WebSession::HangUp(const char* reason) {
    port_->HangUp(reason);
    core_->OnSerialHangUp();
}

std::string WebSession::Load(const std::string& path) {
    const FirmwareLoadResult loaded = core_->LoadFirmware(path);
    return LoadResultJson(path, loaded, core_->language());
}

bool WebSession::Download() {
    if (running()) return false;
    core_->SetCurrentTab(0);
    core_->DownloadFirmware();
    return true;
}

bool WebSession::Calibrate(std::string_view name) {
    const CalibrationCommand* command = FindCalibrationCommand(name);
    if (command == nullptr || running()) return false;
    // The reply is read as the page that owns the button reads it.
    core_->SetCurrentTab(command->tab);
    ((*core_).*(command->click))();
    return true;
}

void WebSession::OnLogEntry(std::string_view entry) {
    Emit(LogEventJson(entry));
}
void WebSession::OnUpgradeStateChanged(UpgradeState state) {
    Emit(StateEventJson(state));
}
void WebSession::OnUpgradeProgress(const UpgradeProgress& progress) {
    Emit(ProgressEventJson(progress));
}
void WebSession::OnUpgradeEnded(const UpgradeResult& result) {
    Emit(EndedEventJson(result));
}
void WebSession::OnCalibrationReply(const CalibrationReply& reply) {
    Emit(CalibrationEventJson(reply, core_->language()));
}
void WebSession::OnCalibrationFailed(std::uint8_t code, CalibrationOutcome outcome) {
    Emit(CalibrationFailedEventJson(code, outcome));
}
void WebSession::OnDeviceLost() {
    Emit(DeviceLostEventJson());
}

}  // namespace gimbal::web
