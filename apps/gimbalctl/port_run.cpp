#include "apps/gimbalctl/port_run.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "apps/gimbalctl/calibrate.h"
#include "core/calibration/commands.h"
#include "core/firmware/firmware_loader.h"
#include "core/serial/com_class.h"
#include "sim/simulated_gimbal.h"

namespace gimbalctl {
namespace {

// A timer id of the run's own, above those the core uses.
constexpr int kVersionTimer = PortFleet::kSlotSpan - 1;
constexpr int kFirmwareTab = 0;
constexpr std::chrono::milliseconds kVersionAttempt{1000};
constexpr std::chrono::milliseconds kBeforeWait{3000};
constexpr std::chrono::milliseconds kAfterWait{10000};

}  // namespace

// The terminal's controls for one of many ports: log lines are kept for the
// report and printed with the port in front; message boxes likewise on
// standard error.
class PortRun::LogView : public TerminalView {
  public:
    LogView(Io& io, const RunSettings& settings, std::string prefix, std::vector<std::string>* log)
        : TerminalView(io), io_(io), settings_(settings), prefix_(std::move(prefix)), log_(log) {}

    // The window's start-up lines are not part of a run's log.
    void Mute(bool mute) { muted_ = mute; }

    void ShowLog(std::string_view text, std::string_view entry) override {
        if (text.empty() || muted_) return;  // the box was cleared
        const std::string lines = ToTerminalLines(entry);
        std::string printed;
        std::size_t begin = 0;
        while (begin < lines.size()) {
            const std::size_t end = lines.find('\n', begin);
            log_->push_back(lines.substr(begin, end - begin));
            printed += prefix_;
            printed += log_->back();
            printed += '\n';
            begin = end + 1;
        }
        if (!settings_.print_log) return;
        Print(io_.out, printed);
    }

    void MessageBox(const gimbal::MessageBoxRequest& request) override {
        std::string text = "gimbalctl: " + prefix_ + request.text + "\n";
        std::string_view detail = request.detail;
        while (!detail.empty()) {
            const std::size_t end = detail.find('\n');
            text += "  ";
            text += detail.substr(0, end);
            text += '\n';
            if (end == std::string_view::npos) break;
            detail.remove_prefix(end + 1);
        }
        Print(io_.err, text);
    }

  private:
    void Print(std::ostream& out, const std::string& text) {
        if (settings_.before_output) settings_.before_output();
        out << text << std::flush;
        if (settings_.after_output) settings_.after_output();
    }

    Io& io_;
    const RunSettings& settings_;
    std::string prefix_;
    std::vector<std::string>* log_;
    bool muted_ = false;
};

PortRun::PortRun(PortFleet& fleet, Io& io, std::string port, const RunSettings& settings)
    : fleet_(fleet), io_(io), settings_(settings) {
    record_.port = std::move(port);
    slot_ = fleet_.Register(this);
    view_ = std::make_unique<LogView>(io_, settings_, record_.port + ": ", &record_.log);
    timers_ = std::make_unique<SlotTimers>(fleet_.loop(), slot_);
    notify_ = std::make_unique<SlotNotify>(fleet_, slot_);
}

PortRun::~PortRun() {
    Release();
}

void PortRun::Start() {
    start_ = Clock::now();
    record_.started = UtcTimestamp(static_cast<std::int64_t>(std::time(nullptr)));
    started_ = true;

    std::string path = record_.port;
    if (record_.port == kSimulatedPort) {
        std::string reason;
        simulated_ = gimbal::sim::SimulatedGimbal::Start(gimbal::sim::SimulationOptions{}, &reason);
        if (!simulated_) {
            io_.err << "gimbalctl: " << record_.port
                    << ": cannot start the simulated gimbal: " << reason << "\n";
            End(RunResult::open_failed, "cannot start the simulated gimbal: " + reason);
            return;
        }
        path = simulated_->path();
    } else {
        // By its device's own name: a link (/dev/serial/by-id/...) says nothing.
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::canonical(record_.port, ec);
        if (!ec) record_.device = gimbal::MakeSystemPortDiscovery()->IdentifyPort(device.string());
    }
    view_->SetPort(path);

    std::unique_ptr<gimbal::SerialPort> serial;
    if (settings_.trace)
        serial = std::make_unique<TracingPort>(std::make_unique<gimbal::_thread_com>(), &io_.err);
    discovery_ = gimbal::MakeSystemPortDiscovery();
    gimbal::MainWindowOptions options;
    options.packet_pause = settings_.pace;
    core_ = std::make_unique<gimbal::MainWindowCore>(*view_, *timers_, *discovery_,
                                                     std::move(serial), options);
    core_->SetSerialNotify(notify_.get());
    core_->AddListener(this);
    view_->Mute(true);
    core_->InitMainWindow(settings_.language);
    view_->Mute(false);

    const gimbal::FirmwareLoadResult loaded = core_->LoadFirmware(settings_.firmware_path);
    if (!loaded.ok()) {
        // The file was checked before any port was touched; it changed since.
        End(RunResult::aborted, "the firmware file could not be loaded again");
        return;
    }
    if (settings_.read_versions) {
        phase_ = Phase::before;
        versions_deadline_ = Clock::now() + kBeforeWait;
        AskVersions();
        return;
    }
    core_->StartUpgrade();
}

void PortRun::AskVersions() {
    versions_.reset();
    if (core_->link().m_open != 1) core_->OnBnClickedOpenSerial();
    if (core_->link().m_open == 1) {
        const gimbal::CalibrationCommand& command = *gimbal::FindCalibrationCommand("read-version");
        core_->SetCurrentTab(command.tab);
        ((*core_).*command.click)();
    }
    fleet_.loop().SetTimer(slot_ * PortFleet::kSlotSpan + kVersionTimer, kVersionAttempt);
}

void PortRun::OnCalibrationReply(const gimbal::CalibrationReply& reply) {
    if (phase_ != Phase::before && phase_ != Phase::after) return;
    const gimbal::CalibrationCommand& command = *gimbal::FindCalibrationCommand("read-version");
    if (!Answers(reply, command)) return;
    char hardware[32];
    char firmware[32];
    // As string 143 shows them on the attitude page.
    std::snprintf(hardware, sizeof hardware, "%.3f", reply.hardware_version);
    std::snprintf(firmware, sizeof firmware, "%.3f", reply.firmware_version);
    versions_ = GimbalVersions{hardware, firmware, {}};
}

void PortRun::OnVersionTimer() {
    if (versions_) return VersionsDone(*versions_);
    if (Clock::now() + kVersionAttempt <= versions_deadline_) return AskVersions();
    VersionsDone(GimbalVersions{{},
                                {},
                                phase_ == Phase::before
                                    ? "no answer to the read-version command within 3 s"
                                    : "no answer to the read-version command within 10 s "
                                      "after the upgrade"});
}

void PortRun::VersionsDone(GimbalVersions read) {
    fleet_.loop().KillTimer(slot_ * PortFleet::kSlotSpan + kVersionTimer);
    if (phase_ == Phase::before) {
        record_.before = std::move(read);
        phase_ = Phase::upgrade;
        // The upgrade's replies reach it only while the firmware page is selected.
        core_->SetCurrentTab(kFirmwareTab);
        core_->StartUpgrade();
        return;
    }
    record_.after = std::move(read);
    phase_ = Phase::ended;
    End(RunResultOf(*result_), ReasonOf(*result_));
}

void PortRun::Abort(const std::string& reason) {
    if (started_ && !ended_) End(RunResult::aborted, reason);
}

bool PortRun::Poll() {
    if (ended_ || !started_) return ended_;
    if ((phase_ == Phase::before || phase_ == Phase::after) && versions_) {
        VersionsDone(*versions_);
        return ended_;
    }
    if (!result_ || phase_ != Phase::upgrade) return ended_;
    if (settings_.read_versions && result_->outcome != gimbal::UpgradeOutcome::port_failed &&
        result_->outcome != gimbal::UpgradeOutcome::device_lost) {
        // The gimbal restarts after an upgrade: asked again until it answers.
        phase_ = Phase::after;
        versions_deadline_ = Clock::now() + kAfterWait;
        AskVersions();
        return ended_;
    }
    if (settings_.read_versions) record_.after = GimbalVersions{{}, {}, ReasonOf(*result_)};
    End(RunResultOf(*result_), ReasonOf(*result_));
    return ended_;
}

void PortRun::End(RunResult result, std::string reason) {
    if (slot_ != 0) fleet_.loop().KillTimer(slot_ * PortFleet::kSlotSpan + kVersionTimer);
    record_.result = result;
    record_.reason = std::move(reason);
    record_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    ended_ = true;
    Release();
}

void PortRun::Release() {
    if (core_) core_->RemoveListener(this);
    // The core first: it closes the port and stops the watcher.
    core_.reset();
    discovery_.reset();
    timers_.reset();
    if (slot_ != 0) fleet_.Unregister(slot_);
    slot_ = 0;
    simulated_.reset();
}

RunRow PortRun::Row(Clock::time_point now) const {
    RunRow row;
    row.port = record_.port;
    row.board = board_;
    if (ended_) {
        row.state = RunResultName(record_.result);
    } else if (core_) {
        switch (state_) {
            case gimbal::UpgradeState::handshake:
                row.state = "handshake";
                break;
            case gimbal::UpgradeState::transfer:
                row.state = "transfer";
                break;
            case gimbal::UpgradeState::relay:
                row.state = "relay";
                break;
            // The result follows on the next poll; the row says it already.
            case gimbal::UpgradeState::complete:
                row.state = "complete";
                break;
            case gimbal::UpgradeState::failed:
                row.state = "failed";
                break;
            default:
                row.state = "starting";
                break;
        }
    }
    const int span = view_->progress_upper() - view_->progress_lower();
    const double fraction =
        span > 0 ? static_cast<double>(view_->progress_pos() - view_->progress_lower()) / span : 0;
    row.percent = static_cast<int>(fraction * 100.0);
    if (row.percent > 100) row.percent = 100;
    if (row.percent < 0) row.percent = 0;
    if (ended_ && record_.result == RunResult::complete) row.percent = 100;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double done = fraction * static_cast<double>(settings_.image_bytes);
    if (started_ && !ended_ && elapsed > 0.5 && done > 0) {
        row.bytes_per_second = done / elapsed;
        row.seconds_left =
            (static_cast<double>(settings_.image_bytes) - done) / row.bytes_per_second;
    }
    return row;
}

void PortRun::OnFleetTimer(int id) {
    if (id == kVersionTimer) return OnVersionTimer();
    if (core_) core_->OnTimer(id);
}

void PortRun::OnFleetSerialData() {
    if (core_) core_->OnSerialData();
}

void PortRun::OnFleetSerialHangUp() {
    if (core_) core_->OnSerialHangUp();
}

void PortRun::OnUpgradeProgress(const gimbal::UpgradeProgress& progress) {
    board_ = progress.board;
}

void PortRun::OnUpgradeStateChanged(gimbal::UpgradeState state) {
    state_ = state;
}

void PortRun::OnUpgradeEnded(const gimbal::UpgradeResult& result) {
    result_ = result;
}

std::uint64_t ImageBytesAtFull(const gimbal::FirmwareSummary& s) {
    if (s.kind == gimbal::kKindThreeBoards) return 3ull * s.single.size;
    if (s.kind == gimbal::kKindTwoBoards) return 2ull * s.single.size;
    std::uint64_t total = 0;
    for (const gimbal::PacketPlan& plan : s.board) total += plan.size;
    return total;
}

}  // namespace gimbalctl
