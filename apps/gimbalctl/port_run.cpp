#include "apps/gimbalctl/port_run.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/release_chooser.h"
#include "core/calibration/commands.h"
#include "core/firmware/firmware_loader.h"
#include "core/firmware/version_text.h"
#include "core/serial/com_class.h"
#include "sim/simulated_gimbal.h"

namespace gimbalctl {
namespace {

// A timer id of the run's own, above those the core uses.
constexpr int kVersionTimer = PortFleet::kSlotSpan - 1;
constexpr std::chrono::milliseconds kVersionAttempt{1000};
constexpr std::chrono::milliseconds kBeforeWait{3000};
constexpr std::chrono::milliseconds kAfterWait{10000};

}  // namespace

PortRun::PortRun(PortFleet& fleet, Io& io, std::string port, const RunSettings& settings)
    : fleet_(fleet),
      io_(io),
      settings_(settings),
      log_(io.out, io.err, gimbal::LanguageFromId(settings.language), port + ": ") {
    record_.port = std::move(port);
    log_.SetPrintLog(settings_.print_log);
    log_.SetOutputHooks(settings_.before_output, settings_.after_output);
    slot_ = fleet_.Register(this);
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

    std::string path = device_path_.empty() ? record_.port : device_path_;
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
        const std::filesystem::path device = std::filesystem::canonical(path, ec);
        if (!ec) record_.device = gimbal::MakeSystemPortDiscovery()->IdentifyPort(device.string());
    }

    std::unique_ptr<gimbal::SerialPort> serial;
    if (settings_.trace)
        serial = std::make_unique<TracingPort>(std::make_unique<gimbal::_thread_com>(), &io_.err);
    device_ = std::make_unique<gimbal::DeviceSession>(
        *timers_, std::move(serial), gimbal::DeviceOptions{.packet_pause = settings_.pace});
    device_->SetSerialNotify(notify_.get());
    device_->SetPortName(path);
    device_->AddListener(&log_);
    device_->AddListener(this);

    record_.from_catalogue = settings_.chooser != nullptr;
    // The bytes loaded once for every port: the file is not read again.
    if (!settings_.chooser && !device_->UseFirmware(settings_.firmware).ok()) {
        End(RunResult::aborted, "the loaded firmware cannot be sent");
        return;
    }
    if (settings_.read_versions || settings_.chooser) {
        phase_ = Phase::before;
        versions_deadline_ = Clock::now() + kBeforeWait;
        AskVersions();
        return;
    }
    device_->Upgrade();
}

void PortRun::AskVersions() {
    versions_.reset();
    if (!device_->is_open()) device_->Open(device_->port_name());
    if (device_->is_open()) {
        device_->SetReplyRoute(gimbal::ReplyRoute::calibration);
        device_->ReadVersions();
    }
    fleet_.loop().SetTimer(slot_ * PortFleet::kSlotSpan + kVersionTimer, kVersionAttempt);
}

void PortRun::OnCalibrationReply(const gimbal::CalibrationReply& reply,
                                 const gimbal::CalibrationCommand*) {
    if (phase_ != Phase::before && phase_ != Phase::after) return;
    const gimbal::CalibrationCommand& command = *gimbal::FindCalibrationCommand("read-version");
    if (!Answers(reply, command)) return;
    versions_ = GimbalVersions{gimbal::VersionText(reply.hardware_version),
                               gimbal::VersionText(reply.firmware_version),
                               {}};
    read_hardware_ = gimbal::VersionFromReply(reply.hardware_version);
    read_firmware_ = gimbal::VersionFromReply(reply.firmware_version);
}

bool PortRun::ChooseFirmware(const GimbalVersions& read) {
    if (!read.reason.empty() && !device_->is_open()) {
        End(RunResult::open_failed, std::string(RowOf(gimbal::UpgradeOutcome::port_failed).text));
        return false;
    }
    if (!read.reason.empty()) {
        End(RunResult::no_versions,
            "the gimbal's versions are needed to choose its release: " + read.reason);
        return false;
    }
    const ReleasePick pick = settings_.chooser->Pick(read_hardware_, read_firmware_);
    log_.Note(pick.line);
    if (!pick.notes.empty()) log_.Note("notes: " + pick.notes);
    if (const gimbal::CatalogueRelease* release = pick.choice.release)
        record_.release =
            ReleaseFacts{release->file, gimbal::VersionText(release->firmware), release->sha256};
    switch (pick.choice.outcome) {
        case gimbal::ReleaseChoiceOutcome::no_release:
            End(RunResult::no_release,
                "no release for hardware " + gimbal::VersionText(read_hardware_));
            return false;
        case gimbal::ReleaseChoiceOutcome::up_to_date:
            End(RunResult::up_to_date, "up to date");
            return false;
        case gimbal::ReleaseChoiceOutcome::update:
            break;
    }
    // Checked against the catalogue before the first byte of it goes out.
    if (!pick.firmware) {
        log_.Error(pick.fault);
        End(RunResult::release_refused, pick.fault);
        return false;
    }
    record_.file = pick.facts;
    settings_.image_bytes = ImageBytesAtFull(pick.firmware->summary());
    if (!device_->UseFirmware(pick.firmware).ok()) {
        End(RunResult::release_refused, "the release's file cannot be sent");
        return false;
    }
    return true;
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
        if (settings_.chooser && !ChooseFirmware(*record_.before)) return;
        phase_ = Phase::upgrade;
        device_->SetReplyRoute(gimbal::ReplyRoute::upgrade);
        device_->Upgrade();
        return;
    }
    record_.after = std::move(read);
    phase_ = Phase::ended;
    End(RowOf(result_->outcome).result, DescribeResult(*result_));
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
    if (settings_.read_versions) record_.after = GimbalVersions{{}, {}, DescribeResult(*result_)};
    End(RowOf(result_->outcome).result, DescribeResult(*result_));
    return ended_;
}

void PortRun::End(RunResult result, std::string reason) {
    if (slot_ != 0) fleet_.loop().KillTimer(slot_ * PortFleet::kSlotSpan + kVersionTimer);
    record_.result = result;
    record_.reason = std::move(reason);
    record_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    record_.log = log_.lines();
    ended_ = true;
    Release();
}

void PortRun::Release() {
    if (device_) {
        device_->RemoveListener(this);
        device_->RemoveListener(&log_);
    }
    // The session first: it closes the port and stops the watcher.
    device_.reset();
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
        row.state = ResultName(record_.result);
    } else if (device_) {
        // Complete shows before the result arrives on the next poll.
        row.state = RowOf(state_).name;
    }
    const double fraction =
        progress_upper_ > 0 ? static_cast<double>(progress_pos_) / progress_upper_ : 0;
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
    if (device_) device_->OnTimer(id);
}

void PortRun::OnFleetSerialData() {
    if (device_) device_->OnSerialData();
}

void PortRun::OnFleetSerialHangUp() {
    if (device_) device_->OnSerialHangUp();
}

void PortRun::OnFleetSerialWritten() {
    if (device_) device_->OnSerialWritten();
}

void PortRun::OnFirmwareLoaded(const gimbal::FirmwareLoadResult& result) {
    if (!result.ok()) return;
    progress_upper_ = result.firmware->summary().progress_upper;
    progress_pos_ = 0;
}

void PortRun::OnUpgradeProgress(const gimbal::UpgradeProgress& progress) {
    board_ = progress.board;
    progress_pos_ = progress.position;
    progress_upper_ = progress.upper;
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
