#pragma once
// One gimbal on the page's serial port: a device session with its port fed
// by the host's reader, its timers on the host's clock, and every event it
// tells turned into a JSON document for the page.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/device/device_session.h"
#include "core/res/string_table.h"
#include "web/wasm/host_port.h"
#include "web/wasm/host_timers.h"

namespace gimbal::web {

// The name the session opens; the host's port needs none.
inline constexpr std::string_view kPortName = "web-serial";

class WebSession : public DeviceListener {
  public:
    WebSession(std::uint8_t language, std::chrono::milliseconds packet_pause);
    ~WebSession() override;
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    void SetLanguage(std::uint8_t language) { language_ = LanguageFromId(language); }
    Language language() const { return language_; }

    // The page opened or lost its port.
    bool OpenPort();
    void ClosePort();
    void Feed(const std::uint8_t* bytes, std::size_t count);
    void HangUp(const char* reason);
    void OnTimer(int id) { device_.OnTimer(id); }

    // Loads the file at `path` (the page wrote it to the module's memory
    // file system) and describes it as JSON.
    std::string Load(const std::string& path);
    // Starts Download of the loaded file; false while an upgrade runs.
    bool Download();
    bool running() const { return device_.upgrade().running(); }
    // Sends the calibration command `name`; false for an unknown name or
    // while an upgrade runs.
    bool Calibrate(std::string_view name);

    // DeviceListener: every event goes to the host as one JSON document.
    void OnLog(const LogEntry& entry) override;
    void OnPortOpenFailed(const SerialError& error) override;
    void OnFirmwareLoaded(const FirmwareLoadResult& result) override;
    void OnUpgradeStateChanged(UpgradeState state) override;
    void OnUpgradeProgress(const UpgradeProgress& progress) override;
    void OnUpgradeEnded(const UpgradeResult& result) override;
    void OnCalibrationReply(const CalibrationReply& reply,
                            const CalibrationCommand* command) override;
    void OnCalibrationFailed(const CalibrationCommand& command,
                             CalibrationOutcome outcome) override;
    void OnDeviceLost(std::string_view reason) override;

  private:
    Language language_;
    HostTimers timers_;
    HostPort* port_ = nullptr;  // owned by the session's link
    DeviceSession device_;
    // The file Download sends: the last one loaded, none after a refused one.
    std::string path_;
};

}  // namespace gimbal::web
