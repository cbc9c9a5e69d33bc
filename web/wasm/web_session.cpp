/*
 * Joins the page to the core's device: calls from the page go down to device_, and what the device
 * reports comes back through the On... listener methods as JSON events for the host. The session
 * also holds the chosen file's path and the language its texts are written in. Incoming serial
 * bytes go into the port first, and then the device is told to read them.
 */
#include "web/wasm/web_session.h"

#include <memory>

#include "core/calibration/commands.h"
#include "core/ops/notices.h"
#include "web/wasm/event_json.h"
#include "web/wasm/host.h"

namespace gimbal::web {
namespace {

// The three instruction lines a new log starts with.
constexpr StringId kInstructions[] = {StringId::step_select_port, StringId::step_select_file,
                                      StringId::step_download};

// The text lives only for this call, so the host must read it before returning.
void Emit(const std::string& json) {
    gimbal_host_event(json.c_str());
}

void Show(const Notice& notice) {
    Emit(MessageEventJson(notice.text, notice.detail));
}

// Ownership goes to the caller, while `port` keeps a plain pointer for feeding bytes and hanging
// up; it is valid only as long as the owner keeps the port.
std::unique_ptr<SerialPort> MakeHostPort(HostPort** port) {
    auto made = std::make_unique<HostPort>();
    *port = made.get();
    return made;
}

}  // namespace

// port_ is filled in while device_ is being built, so an initialiser of its own must not run after
// that. The instruction lines are emitted directly, not through OnLog.
WebSession::WebSession(std::uint8_t language, std::chrono::milliseconds packet_pause)
    : language_(LanguageFromId(language)),
      device_(timers_, MakeHostPort(&port_), DeviceOptions{.packet_pause = packet_pause}) {
    device_.SetPortName(kPortName);
    device_.AddListener(this);
    for (const StringId id : kInstructions) Emit(LogEventJson(LoadString(id, language_)));
}

WebSession::~WebSession() {
    // Members are destroyed after this body, so device_ must forget the listener before its own
    // teardown begins.
    device_.RemoveListener(this);
}

bool WebSession::OpenPort() {
    if (!device_.is_open()) device_.Open(kPortName);
    return device_.is_open();
}

void WebSession::ClosePort() {
    if (device_.is_open() && !running()) device_.Close();
}

void WebSession::Feed(const std::uint8_t* bytes, std::size_t count) {
    // The device is told only if something was kept. With 65000 of the ring's 65536 bytes queued,
    // a chunk of 4096 keeps 536 and still counts; a closed or hung-up port keeps 0.
    if (port_->Feed(bytes, count) != 0) device_.OnSerialData();
}

void WebSession::HangUp(const char* reason) {
    // The port is marked first, so that the device finds the device_lost error in place when it is
    // told.
    port_->HangUp(reason);
    device_.OnSerialHangUp();
}

std::string WebSession::Load(const std::string& path) {
    // Set before the load, so that OnFirmwareLoaded can clear it for an illegal file; set
    // afterwards, it would bring the refused path back.
    path_ = path;
    const FirmwareLoadResult loaded = device_.LoadFirmware(path);
    return LoadResultJson(path, loaded, language_);
}

bool WebSession::Download() {
    if (running()) return false;
    if (path_.empty()) Show(MakeNotice(NoticeId::no_file_chosen, language_));
    // The route is chosen before the request goes out, so that replies are taken as the upgrade's.
    // True means only that the request was passed on; the result comes with OnUpgradeEnded.
    device_.SetReplyRoute(ReplyRoute::upgrade);
    device_.Download(path_);
    return true;
}

bool WebSession::Calibrate(std::string_view name) {
    const CalibrationCommand* command = FindCalibrationCommand(name);
    if (command == nullptr || running()) return false;
    device_.SetReplyRoute(ReplyRoute::calibration);
    device_.Calibrate(*command);
    return true;
}

void WebSession::OnLog(const LogEntry& entry) {
    Emit(LogEventJson(LogEntryText(entry, language_)));
}
void WebSession::OnPortOpenFailed(const SerialError& error) {
    for (const Notice& notice : NoticesForOpenFailure(error, language_)) Show(notice);
}
void WebSession::OnFirmwareLoaded(const FirmwareLoadResult& result) {
    if (const std::optional<Notice> notice = NoticeForLoad(result, language_)) Show(*notice);
    // A refused file is not sent: Download then asks for one.
    if (result.outcome == LoadOutcome::illegal) path_.clear();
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
void WebSession::OnCalibrationReply(const CalibrationReply& reply,
                                    const CalibrationCommand* command) {
    Emit(CalibrationEventJson(reply, command, language_));
}
void WebSession::OnCalibrationFailed(const CalibrationCommand& command,
                                     CalibrationOutcome outcome) {
    // The failure event goes out whether or not the outcome has a notice, and after the notice if
    // there is one.
    if (const std::optional<Notice> notice = NoticeForCalibration(outcome, language_))
        Show(*notice);
    Emit(CalibrationFailedEventJson(command, outcome));
}
void WebSession::OnDeviceLost(std::string_view) {
    Emit(DeviceLostEventJson());
}

}  // namespace gimbal::web
