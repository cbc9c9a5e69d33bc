/*
 * Carries one port through its upgrade: read the versions if wanted, choose a release if there is
 * a chooser, send the firmware, read the versions again, and fill in the record. Session callbacks
 * only store what they hear; the version timer and Poll, which the owner must keep calling, move
 * the run from phase to phase. Every end goes through End, which completes the record and releases
 * the port.
 */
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

namespace gimbalctl {
namespace {

// One attempt waits this long for an answer; the two waits below bound all attempts before and
// after the upgrade.
constexpr std::chrono::milliseconds kVersionAttempt{1000};
constexpr std::chrono::milliseconds kBeforeWait{3000};
constexpr std::chrono::milliseconds kAfterWait{10000};

}  // namespace

PortRun::PortRun(PortFleet& fleet, Io& io, std::string port, const RunSettings& settings)
    : settings_(settings),
      log_(io.out, io.err, gimbal::LanguageFromId(settings.language),
           settings.prefix_lines ? port + ": " : std::string()),
      port_(fleet, io.err) {
    record_.port = std::move(port);
    log_.SetPrintLog(settings_.print_log);
    log_.SetOutputHooks(settings_.before_output, settings_.after_output);
    port_.OnOwnTimer([this] { OnVersionTimer(); });
}

PortRun::~PortRun() {
    Release();
}

// A failure here ends the run at once through End, so the caller finds it already ended on the
// next Poll.
void PortRun::Start() {
    start_ = Clock::now();
    record_.started = UtcTimestamp(static_cast<std::int64_t>(std::time(nullptr)));
    started_ = true;

    if (record_.port != kSimulatedPort) {
        // By its device's own name: a link (/dev/serial/by-id/...) says nothing.
        std::error_code ec;
        const std::filesystem::path device =
            std::filesystem::canonical(device_path_.empty() ? record_.port : device_path_, ec);
        // When the name cannot be resolved, the device facts stay unset and the run goes on;
        // opening the port reports the trouble.
        if (!ec) record_.device = gimbal::MakeSystemPortDiscovery()->IdentifyPort(device.string());
    }
    std::string reason;
    if (!port_.Start(record_.port, device_path_,
                     PortSettings{.pace = settings_.pace, .trace = settings_.trace}, &reason)) {
        log_.Error("cannot start the simulated gimbal: " + reason);
        End(RunResult::open_failed, "cannot start the simulated gimbal: " + reason);
        return;
    }
    // Borrowed from port_, and set to null again in Release before the session is destroyed.
    device_ = port_.session();
    port_.AddListener(&log_);
    port_.AddListener(this);

    record_.from_catalogue = settings_.chooser != nullptr;
    // The bytes loaded once for every port: the file is not read again.
    if (!settings_.chooser && !device_->UseFirmware(settings_.firmware).ok()) {
        End(RunResult::aborted, "the loaded firmware cannot be sent");
        return;
    }
    // A chooser needs the versions even when the user did not ask to see them, because they decide
    // which release is sent.
    if (settings_.read_versions || settings_.chooser) {
        phase_ = Phase::before;
        versions_deadline_ = Clock::now() + kBeforeWait;
        AskVersions();
        return;
    }
    StartUpgrade();
}

void PortRun::StartUpgrade() {
    device_->Upgrade();
    // Upgrade can end within the call, which sets result_; the start is then not announced.
    if (!result_ && settings_.started) settings_.started(device_->firmware()->summary());
}

// Clears the last answer first, so the versions read before the upgrade are not taken for those
// after it. A port that is closed or fails to open is tried again on the next attempt, since the
// timer is set either way.
void PortRun::AskVersions() {
    versions_.reset();
    if (!device_->is_open()) device_->Open(device_->port_name());
    if (device_->is_open()) {
        device_->SetReplyRoute(gimbal::ReplyRoute::calibration);
        device_->ReadVersions();
    }
    port_.SetOwnTimer(kVersionAttempt);
}

void PortRun::OnCalibrationReply(const gimbal::CalibrationReply& reply,
                                 const gimbal::CalibrationCommand*) {
    // A reply outside the two version phases must not overwrite the versions.
    if (phase_ != Phase::before && phase_ != Phase::after) return;
    const gimbal::CalibrationCommand& command = *gimbal::FindCalibrationCommand("read-version");
    if (!Answers(reply, command)) return;
    versions_ = GimbalVersions{gimbal::VersionText(reply.hardware_version),
                               gimbal::VersionText(reply.firmware_version),
                               {}};
    // The comparable forms are kept beside the texts because the chooser picks by them.
    read_hardware_ = gimbal::VersionFromReply(reply.hardware_version);
    read_firmware_ = gimbal::VersionFromReply(reply.firmware_version);
}

// Returns true only when the session holds a firmware ready to send. Every false return has
// already ended the run, so the caller must simply stop.
bool PortRun::ChooseFirmware(const GimbalVersions& read) {
    // Versions that are missing because the port never opened are reported as an open failure, not
    // as a silent gimbal.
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
    // Recorded before the outcome is judged, so a run that ends as up to date also names its
    // release.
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
    // Known only now that the firmware is chosen; Row needs it for the speed and the time left.
    settings_.image_bytes = ImageBytesAtFull(pick.firmware->summary());
    if (!device_->UseFirmware(pick.firmware).ok()) {
        End(RunResult::release_refused, "the release's file cannot be sent");
        return false;
    }
    return true;
}

void PortRun::OnVersionTimer() {
    if (versions_) return VersionsDone(*versions_);
    // Asks again only if a full attempt still fits. With 3 s allowed, a timer at 1.0 s asks again,
    // while one at 2.1 s would run to 3.1 s and gives up.
    if (Clock::now() + kVersionAttempt <= versions_deadline_) return AskVersions();
    VersionsDone(GimbalVersions{{},
                                {},
                                phase_ == Phase::before
                                    ? "no answer to the read-version command within 3 s"
                                    : "no answer to the read-version command within 10 s "
                                      "after the upgrade"});
}

// Common end of both version phases, reached from the timer or from Poll, whichever sees the
// answer first. Leaving the phase keeps the other from handling it twice.
void PortRun::VersionsDone(GimbalVersions read) {
    port_.KillOwnTimer();
    if (phase_ == Phase::before) {
        record_.before = std::move(read);
        if (settings_.chooser && !ChooseFirmware(*record_.before)) return;
        phase_ = Phase::upgrade;
        // AskVersions sent replies to the calibration side; the upgrade needs them back before it
        // starts.
        device_->SetReplyRoute(gimbal::ReplyRoute::upgrade);
        StartUpgrade();
        return;
    }
    record_.after = std::move(read);
    phase_ = Phase::ended;
    // The run's result is that of the upgrade, even when the versions could not be read
    // afterwards.
    End(RowOf(result_->outcome).result, DescribeResult(*result_));
}

// Does nothing before Start or after the end, so a finished record keeps its result.
void PortRun::Abort(const std::string& reason) {
    if (started_ && !ended_) End(RunResult::aborted, reason);
}

// Returns true once the run has ended. The result is acted on here and not in OnUpgradeEnded,
// because End destroys the session, which must not happen inside the session's own callback.
bool PortRun::Poll() {
    if (ended_ || !started_) return ended_;
    // Takes an answer as soon as it is there instead of waiting for the rest of the attempt's
    // second.
    if ((phase_ == Phase::before || phase_ == Phase::after) && versions_) {
        VersionsDone(*versions_);
        return ended_;
    }
    if (!result_ || phase_ != Phase::upgrade) return ended_;
    if (settings_.ended) settings_.ended(*result_);
    // After a port that failed or a device that was lost there is nobody to ask, so the wait is
    // skipped.
    if (settings_.read_versions && result_->outcome != gimbal::UpgradeOutcome::port_failed &&
        result_->outcome != gimbal::UpgradeOutcome::device_lost) {
        // The gimbal restarts after an upgrade: asked again until it answers.
        phase_ = Phase::after;
        versions_deadline_ = Clock::now() + kAfterWait;
        AskVersions();
        return ended_;
    }
    // Only those two outcomes get here with versions wanted, so the record says why there are
    // none.
    if (settings_.read_versions) record_.after = GimbalVersions{{}, {}, DescribeResult(*result_)};
    End(RowOf(result_->outcome).result, DescribeResult(*result_));
    return ended_;
}

// The log is copied after the caller's last lines, and the port is released last, once the record
// is complete.
void PortRun::End(RunResult result, std::string reason) {
    record_.result = result;
    record_.reason = std::move(reason);
    record_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    record_.log = log_.lines();
    ended_ = true;
    Release();
}

void PortRun::Release() {
    device_ = nullptr;
    port_.Release();
}

// At position 30 of 120 the row shows 25 percent. With an image of 200000 bytes, 50000 count as
// done; after 5 s that is 10000 bytes per second and 15 s left.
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
    // An upper bound of zero, as before any firmware is loaded, gives no progress instead of a
    // division by zero.
    const double fraction =
        progress_upper_ > 0 ? static_cast<double>(progress_pos_) / progress_upper_ : 0;
    row.percent = static_cast<int>(fraction * 100.0);
    if (row.percent > 100) row.percent = 100;
    if (row.percent < 0) row.percent = 0;
    // A completed run shows 100 even if the last progress report fell short of it.
    if (ended_ && record_.result == RunResult::complete) row.percent = 100;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double done = fraction * static_cast<double>(settings_.image_bytes);
    // The first half second is left out as too short for a useful rate, and done > 0 keeps the
    // rate from being zero in the division below. The time counts from Start, so reading versions
    // lowers the rate.
    if (started_ && !ended_ && elapsed > 0.5 && done > 0) {
        row.bytes_per_second = done / elapsed;
        row.seconds_left =
            (static_cast<double>(settings_.image_bytes) - done) / row.bytes_per_second;
    }
    return row;
}

// A failed load leaves the earlier progress as it was.
void PortRun::OnFirmwareLoaded(const gimbal::FirmwareLoadResult& result) {
    if (!result.ok()) return;
    progress_upper_ = result.firmware->summary().progress_upper;
    progress_pos_ = 0;
}

void PortRun::OnUpgradeProgress(const gimbal::UpgradeProgress& progress) {
    board_ = progress.board;
    progress_pos_ = progress.position;
    progress_upper_ = progress.upper;
    if (settings_.progress) settings_.progress(progress);
}

void PortRun::OnUpgradeStateChanged(gimbal::UpgradeState state) {
    state_ = state;
}

// Only stored; the next Poll acts on it.
void PortRun::OnUpgradeEnded(const gimbal::UpgradeResult& result) {
    result_ = result;
}

// The same image goes to each board in the first two kinds, so its size counts once per board:
// 100000 bytes for three boards make 300000. Other kinds add up the plans of their boards. The
// factors are unsigned long long, so the product is formed in 64 bits.
std::uint64_t ImageBytesAtFull(const gimbal::FirmwareSummary& s) {
    if (s.kind == gimbal::kKindThreeBoards) return 3ull * s.single.size;
    if (s.kind == gimbal::kKindTwoBoards) return 2ull * s.single.size;
    std::uint64_t total = 0;
    for (const gimbal::PacketPlan& plan : s.board) total += plan.size;
    return total;
}

}  // namespace gimbalctl
