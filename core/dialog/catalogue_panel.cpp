/*
 * Asks the connected gimbal for its versions once a catalogue is open, picks a release for them
 * and hands an update's firmware to the core. The work advances in short steps on a single timer,
 * with step_ telling what the next tick does: opening the catalogue or the port leads to the
 * question, the version reply to the choice, and silence to another question. Closing the port or
 * starting an upgrade drops the pending step. The choice is remembered, so that its file can be
 * recognised and loaded again later.
 */
#include "core/dialog/catalogue_panel.h"

#include "core/calibration/commands.h"
#include "core/dialog/main_window_core.h"

namespace gimbal {
namespace {

using std::chrono::milliseconds;

// A gimbal just plugged in may miss the first question.
constexpr milliseconds kVersionAttempt{1000};
// With one second per attempt, the questions go out at about 0, 1 and 2 seconds, and the tick at 3
// seconds gives up.
constexpr int kVersionAttempts = 3;
// "Just after": the event's handler has returned by then.
constexpr milliseconds kNextStep{1};

// `text` with each "{}" replaced by the next of `values`.
std::string Fill(std::string_view text, std::initializer_list<std::string> values) {
    std::string out;
    const std::string* value = values.begin();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find("{}", at);
        // Marks beyond the last value stay in the text as they are, and surplus values are
        // dropped.
        if (mark == std::string_view::npos || value == values.end()) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, mark - at);
        out += *value++;
        // The search goes on in `text`, not in the result, so a value that itself contains "{}",
        // such as a path, is not filled again.
        at = mark + 2;
    }
    return out;
}

}  // namespace

// The core and the timers must outlive the panel, whose destructor still uses both.
CataloguePanel::CataloguePanel(MainWindowCore& core, Timers& timers)
    : core_(core), timers_(timers) {
    core_.AddListener(this);
}

CataloguePanel::~CataloguePanel() {
    timers_.KillTimer(TIMER_CATALOGUE);
    core_.RemoveListener(this);
}

bool CataloguePanel::Open(const std::string& path) {
    // The old step, catalogue and choice go before the new file is read, so a refused catalogue
    // leaves none of them in force.
    Idle();
    chooser_.reset();
    chosen_.reset();
    CatalogueOpening opening =
        OpenCatalogue(path, trusted_key_path_, /*reinstall=*/false, /*keep_loads=*/false);
    if (!opening.chooser) {
        ShowRefusal(opening.fault == CatalogueOpening::Fault::key ? StringId::trusted_key_refused
                                                                  : StringId::catalogue_refused,
                    opening.error);
        return false;
    }
    chooser_ = std::move(opening.chooser);
    Log(StringId::catalogue_opened, {path, std::to_string(chooser_->catalogue().releases.size())});
    if (opening.signature_verified)
        Log(StringId::catalogue_verified);
    else
        Log(StringId::catalogue_unsigned, {path});
    attempts_ = 0;
    AskVersions();
    return true;
}

// Set around an upgrade's start because the upgrade reopens the port: without the flag,
// OnPortOpened would schedule a version question in the middle of it. Clearing the flag does not
// resume a dropped question.
void CataloguePanel::SetUpgradeStarting(bool starting) {
    upgrade_starting_ = starting;
    if (starting) Idle();
}

bool CataloguePanel::IsChosenFile(const std::string& path) const {
    // chosen_path_ keeps its old value when the choice is dropped, so chosen_ has to be tested
    // too.
    return chosen_ && !path.empty() && path == chosen_path_;
}

// Loads the release from disk again instead of relying on what Choose loaded. Null means either
// that nothing is chosen or that the load was refused; a refusal also drops the choice and empties
// the path box.
std::shared_ptr<const LoadedFirmware> CataloguePanel::CheckChosenFile() {
    if (!chosen_ || !chooser_) return nullptr;
    ReleaseLoad load = LoadRelease(chooser_->path(), *chosen_);
    if (!load.firmware) {
        chosen_.reset();
        core_.view_.SetPathText("");
        ShowRefusal(StringId::release_refused, load.error);
    }
    return load.firmware;
}

// A file opened by hand ends the catalogue's choice even when its load failed. A hardware mismatch
// is only logged; the file stays loaded.
void CataloguePanel::OnFileOpenedByHand(const FirmwareLoadResult& result) {
    chosen_.reset();
    if (!result.ok() || !gimbal_hardware_) return;
    const FirmwareSummary& summary = result.firmware->summary();
    const int hardware = VersionFromBytes(summary.version[0], summary.version[1]);
    if (hardware != *gimbal_hardware_)
        Log(StringId::hardware_mismatch, {VersionText(hardware), VersionText(*gimbal_hardware_)});
}

void CataloguePanel::OnTimer() {
    const Step step = step_;
    // Stopped before the step runs, so that the timer AskVersions starts for its next attempt
    // survives.
    timers_.KillTimer(TIMER_CATALOGUE);
    switch (step) {
        case Step::idle:
            break;
        case Step::ask:
            attempts_ = 0;
            AskVersions();
            break;
        case Step::awaiting:
            if (attempts_ < kVersionAttempts) {
                AskVersions();
            } else {
                Idle();
                Log(StringId::versions_unanswered);
            }
            break;
        case Step::choose:
            // The panel is idle before Choose, which may open a message box, so no step is pending
            // meanwhile.
            Idle();
            Choose();
            break;
    }
}

void CataloguePanel::OnPortOpened() {
    if (chooser_ && !upgrade_starting_) Schedule(Step::ask, kNextStep);
}

void CataloguePanel::OnPortClosed() {
    // Nothing is asked of a closed port; the replies' route is set again
    // before the next upgrade or question.
    timers_.KillTimer(TIMER_CATALOGUE);
    step_ = Step::idle;
}

void CataloguePanel::OnCalibrationReply(const CalibrationReply& reply, const CalibrationCommand*) {
    if (reply.code != CMD_READ_VERSION) return;
    // Whoever asked (this panel or the Read Version button), the gimbal said it.
    gimbal_hardware_ = VersionFromReply(reply.hardware_version);
    gimbal_firmware_ = VersionFromReply(reply.firmware_version);
    // A version reply that comes while no question is open only updates the stored versions.
    // Otherwise the new step takes over the timer, which also cancels the next attempt.
    if (step_ == Step::awaiting && chooser_) Schedule(Step::choose, kNextStep);
}

void CataloguePanel::Schedule(Step step, milliseconds delay) {
    step_ = step;
    timers_.SetTimer(TIMER_CATALOGUE, delay);
}

void CataloguePanel::Idle() {
    timers_.KillTimer(TIMER_CATALOGUE);
    step_ = Step::idle;
    core_.RouteReplies();
}

void CataloguePanel::AskVersions() {
    DeviceSession& session = core_.device();
    // Checked on every attempt, since the port may have closed or an upgrade begun after the tick
    // was scheduled.
    if (!chooser_ || !session.is_open() || session.upgrade().running() || upgrade_starting_) {
        Idle();
        return;
    }
    ++attempts_;
    step_ = Step::awaiting;
    // The version reply goes to the command set whatever page is shown.
    core_.RouteReplies();
    session.ReadVersions();
    timers_.SetTimer(TIMER_CATALOGUE, kVersionAttempt);
}

void CataloguePanel::Choose() {
    if (!chooser_ || !gimbal_hardware_ || core_.upgrade().running()) return;
    const int hardware = *gimbal_hardware_;
    // Needs no check of its own: it is stored together with the hardware version tested above.
    const int firmware = gimbal_firmware_;
    const ReleasePick pick = chooser_->Pick(hardware, firmware);
    const CatalogueRelease* release = pick.choice.release;
    if (release == nullptr) {
        Log(StringId::choice_no_release,
            {VersionText(hardware), VersionText(firmware), VersionText(hardware)});
        return;
    }
    if (pick.choice.outcome == ReleaseChoiceOutcome::update)
        Log(StringId::choice_update,
            {VersionText(hardware), VersionText(firmware), VersionText(release->firmware),
             release->file, VersionText(release->firmware), release->date, release->sha256});
    else
        Log(StringId::choice_up_to_date,
            {VersionText(hardware), VersionText(firmware), release->file,
             VersionText(release->firmware), release->date, release->sha256});
    const std::string& notes = release->notes(core_.language());
    if (!notes.empty()) Log(StringId::release_notes, {notes});
    // A gimbal that is up to date gets its log lines and notes, but no firmware is loaded and no
    // choice recorded.
    if (pick.choice.outcome != ReleaseChoiceOutcome::update) return;
    if (!pick.firmware) {
        ShowRefusal(StringId::release_refused, pick.fault);
        return;
    }
    // Recorded before the firmware is handed over, so that whatever UseFirmware sets off already
    // finds this path to be the chosen file.
    chosen_ = *release;
    chosen_path_ = pick.firmware->path();
    core_.UseFirmware(pick.firmware);
}

void CataloguePanel::ShowRefusal(StringId id, const std::string& detail) {
    core_.view_.MessageBox({std::string(core_.LoadText(id)), {}, detail});
}

void CataloguePanel::Log(StringId id, std::initializer_list<std::string> values) {
    core_.log().AppendLog(Fill(core_.LoadText(id), values));
}

}  // namespace gimbal
