#pragma once
// One port's upgrade, alone or among many: its own core, port, receive ring,
// parser, timers and state on the fleet's shared loop. Its log lines are kept
// for the report and, when asked, printed (among several with the port in
// front: "PORT: line").
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/port_device.h"
#include "apps/gimbalctl/port_fleet.h"
#include "apps/gimbalctl/run_report.h"
#include "apps/gimbalctl/terminal_log.h"
#include "core/device/device_session.h"
#include "core/firmware/firmware_summary.h"
#include "core/firmware/loaded_firmware.h"
#include "core/ops/outcomes.h"

namespace gimbalctl {

class ReleaseChooser;

struct RunSettings {
    std::uint8_t language = gimbal::LANG_ENGLISH;
    std::chrono::milliseconds pace = gimbal::timing::kServedPacketPause;
    bool trace = false;
    bool print_log = true;       // each log line on standard output
    bool prefix_lines = true;    // "PORT: line"; a plain flash of one port has none
    bool read_versions = false;  // ask the gimbal's versions before and after the upgrade
    std::shared_ptr<const gimbal::LoadedFirmware> firmware;
    // Set: the firmware is chosen per gimbal from its versions, before the upgrade.
    std::shared_ptr<ReleaseChooser> chooser;
    std::uint64_t image_bytes = 0;  // what a full progress bar stands for
    // Runs before and after anything is printed (the live table steps aside).
    std::function<void()> before_output;
    std::function<void()> after_output;
    // The upgrade has started with the file of this summary.
    std::function<void(const gimbal::FirmwareSummary&)> started;
    std::function<void(const gimbal::UpgradeProgress&)> progress;
    // The upgrade's result, once the event that brought it is over and
    // before the run ends.
    std::function<void(const gimbal::UpgradeResult&)> ended;
};

// A row of the live table.
struct RunRow {
    std::string port;
    std::string state;
    int board = 0;  // 0: not known yet
    int percent = 0;
    double bytes_per_second = 0;
    std::optional<double> seconds_left;
};

class PortRun : public gimbal::DeviceListener {
  public:
    using Clock = std::chrono::steady_clock;

    PortRun(PortFleet& fleet, Io& io, std::string port, const RunSettings& settings);
    ~PortRun() override;
    PortRun(const PortRun&) = delete;
    PortRun& operator=(const PortRun&) = delete;

    // The device node to open in place of the port's name (empty: the name).
    void SetDevicePath(std::string device) { device_path_ = std::move(device); }
    const std::string& device_path() const { return device_path_; }
    // Opens the port and starts the upgrade; the run may have ended when this
    // returns (the port could not be opened).
    void Start();
    // Ends a running upgrade now: the port is closed and the result is
    // aborted, for `reason`.
    void Abort(const std::string& reason);
    // Loop thread, after every event: notices an end; true once ended.
    bool Poll();
    bool ended() const { return ended_; }

    const std::string& port() const { return record_.port; }
    const RunRecord& record() const { return record_; }
    RunRow Row(Clock::time_point now) const;

    // ---- gimbal::DeviceListener
    void OnFirmwareLoaded(const gimbal::FirmwareLoadResult& result) override;
    void OnUpgradeStateChanged(gimbal::UpgradeState state) override;
    void OnUpgradeProgress(const gimbal::UpgradeProgress& progress) override;
    void OnUpgradeEnded(const gimbal::UpgradeResult& result) override;
    void OnCalibrationReply(const gimbal::CalibrationReply& reply,
                            const gimbal::CalibrationCommand* command) override;

  private:
    void End(RunResult result, std::string reason);
    void StartUpgrade();
    // The read-version command: sent, answered or given up.
    void AskVersions();
    void OnVersionTimer();
    void VersionsDone(GimbalVersions read);
    // With a catalogue: the gimbal's own release, or the run ends here. True
    // when the upgrade may start.
    bool ChooseFirmware(const GimbalVersions& read);
    int read_hardware_ = 0;  // thousandths, from the last version reply
    int read_firmware_ = 0;
    enum class Phase { before, upgrade, after, ended };
    Phase phase_ = Phase::upgrade;
    Clock::time_point versions_deadline_;
    std::optional<GimbalVersions> versions_;
    void Release();

    RunSettings settings_;
    RunRecord record_;
    std::string device_path_;
    Clock::time_point start_;
    bool started_ = false;
    bool ended_ = false;
    int board_ = 0;
    gimbal::UpgradeState state_ = gimbal::UpgradeState::idle;
    std::optional<gimbal::UpgradeResult> result_;
    int progress_pos_ = 0;
    int progress_upper_ = 0;

    TerminalLog log_;
    // Last: destroyed first, which closes the port and stops its watcher.
    PortDevice port_;
    gimbal::DeviceSession* device_ = nullptr;  // the port's session while the run has one
};

// The image bytes a full progress bar stands for in a file of that summary.
std::uint64_t ImageBytesAtFull(const gimbal::FirmwareSummary& s);

}  // namespace gimbalctl
