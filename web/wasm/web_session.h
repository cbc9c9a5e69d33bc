#pragma once
// One gimbal on the page's serial port: the core with its port fed by the
// host's reader, its timers on the host's clock, and everything it tells its
// front ends turned into JSON events for the page.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ops/outcomes.h"
#include "core/serial/port_discovery.h"
#include "core/shell/main_window_core.h"
#include "web/wasm/host_port.h"
#include "web/wasm/host_timers.h"
#include "web/wasm/quiet_view.h"

namespace gimbal::web {

class WebSession : public CoreListener {
  public:
    WebSession(std::uint8_t language, std::chrono::milliseconds packet_pause);
    ~WebSession() override;
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    void SetLanguage(std::uint8_t language) { core_->SetLanguage(language); }
    Language language() const { return core_->language(); }

    // The page opened or lost its port.
    bool OpenPort();
    void ClosePort();
    void Feed(const std::uint8_t* bytes, std::size_t count);
    void HangUp(const char* reason);
    void OnTimer(int id) { core_->OnTimer(id); }

    // Loads the file at `path` (the page wrote it to the module's memory
    // file system) and describes it as JSON.
    std::string Load(const std::string& path);
    // Starts Download of the loaded file; false while an upgrade runs.
    bool Download();
    bool running() const { return core_->upgrade().running(); }
    // Sends the calibration command `name` as its page's button does; false
    // for an unknown name or while an upgrade runs.
    bool Calibrate(std::string_view name);

    // CoreListener: every event goes to the host as one JSON document.
    void OnLogEntry(std::string_view entry) override;
    void OnUpgradeStateChanged(UpgradeState state) override;
    void OnUpgradeProgress(const UpgradeProgress& progress) override;
    void OnUpgradeEnded(const UpgradeResult& result) override;
    void OnCalibrationReply(const CalibrationReply& reply) override;
    void OnCalibrationFailed(std::uint8_t code, CalibrationOutcome outcome) override;
    void OnDeviceLost() override;

  private:
    class OnePort : public PortDiscovery {
      public:
        std::vector<std::string> EnumSerialPorts() override { return {std::string(kPortName)}; }
    };

    QuietView view_;
    HostTimers timers_;
    OnePort discovery_;
    HostPort* port_ = nullptr;  // owned by the core's link
    std::unique_ptr<MainWindowCore> core_;
};

}  // namespace gimbal::web
