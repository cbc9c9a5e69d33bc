#pragma once
// The release catalogue in a window: opened from the system menu or the
// command line, it reads the gimbal's versions whenever the port opens, says
// in the log what it found and chose, and puts an update's file into the
// Firmware Upgrade page as Open File would, after checking it against the
// catalogue. It also warns when a file opened by hand is for other hardware
// than the gimbal last reported. Runs on the user-interface thread.
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/release_chooser.h"
#include "core/device/device_events.h"
#include "core/runtime/timers.h"

namespace gimbal {

class MainWindowCore;

class CataloguePanel : private DeviceListener {
  public:
    CataloguePanel(MainWindowCore& core, Timers& timers);
    ~CataloguePanel() override;
    CataloguePanel(const CataloguePanel&) = delete;
    CataloguePanel& operator=(const CataloguePanel&) = delete;

    // The public key file a catalogue's signature must verify with; empty: none.
    void SetTrustedKeyPath(std::string path) { trusted_key_path_ = std::move(path); }
    const std::string& trusted_key_path() const { return trusted_key_path_; }

    // Opens the catalogue at `path`, replacing the one open; a refusal is a
    // message box and leaves no catalogue open. With the port open the
    // gimbal's versions are read at once.
    bool Open(const std::string& path);
    bool is_open() const { return chooser_ != nullptr; }

    // True from just before the window starts an upgrade until it has: the
    // port opened for it is no port to read versions on.
    void SetUpgradeStarting(bool starting);
    // True when `path` is the file the catalogue put into the page.
    bool IsChosenFile(const std::string& path) const;
    // The chosen file read and checked against the catalogue again, for
    // Download; null after a message box when its bytes are no longer the
    // release's.
    std::shared_ptr<const LoadedFirmware> CheckChosenFile();
    // A file the user opened on the Firmware Upgrade page.
    void OnFileOpenedByHand(const FirmwareLoadResult& result);
    // A tick of TIMER_CATALOGUE: a session event never calls back into the
    // session from inside the event, so what it calls for is taken here.
    void OnTimer();

    // True while a version reply is awaited: replies then go to the
    // calibration command set whatever page is shown.
    bool awaiting_versions() const { return step_ == Step::awaiting; }
    // The hardware version the gimbal last reported, in thousandths.
    const std::optional<int>& gimbal_hardware() const { return gimbal_hardware_; }

  private:
    enum class Step { idle, ask, awaiting, choose };

    void OnPortOpened() override;
    void OnPortClosed() override;
    void OnCalibrationReply(const CalibrationReply& reply,
                            const CalibrationCommand* command) override;

    void Schedule(Step step, std::chrono::milliseconds delay);
    void Idle();
    void ShowRefusal(StringId id, const std::string& detail);
    void AskVersions();
    void Choose();
    void Log(StringId id, std::initializer_list<std::string> values = {});

    MainWindowCore& core_;
    Timers& timers_;
    std::string trusted_key_path_;
    std::unique_ptr<ReleaseChooser> chooser_;
    Step step_ = Step::idle;
    int attempts_ = 0;
    bool upgrade_starting_ = false;
    std::optional<int> gimbal_hardware_;
    int gimbal_firmware_ = 0;
    // The release whose file the catalogue put into the page, and that file.
    std::optional<CatalogueRelease> chosen_;
    std::string chosen_path_;
};

}  // namespace gimbal
