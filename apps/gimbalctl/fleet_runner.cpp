/*
 * Loads the firmware or opens the catalogue once, then upgrades many ports on one event loop.
 * Launch gives a unit its id and first-try time, and Start puts a PortRun in runs_. Poll, called
 * on the loop's thread after every event, finds the runs that ended: a failed open may wait in
 * retries_ until the retry timer starts it again under the same id, and other ends go to the
 * report and the caller's callback. running_ counts a unit across its retries, so it reaches zero
 * only when no port is running or waiting.
 */
#include "apps/gimbalctl/fleet_runner.h"

#include <cstdio>
#include <iterator>
#include <ostream>

#include "apps/gimbalctl/outcome_table.h"
#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/release_chooser.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {

std::optional<LoadedFirmware> LoadFirmwareOnce(Io& io, const std::string& path,
                                               std::uint8_t language, bool one_port) {
    if (const std::string why = FirmwareFileRefusal(path); !why.empty()) {
        io.err << "gimbalctl: " << why << "\n";
        return std::nullopt;
    }
    CommonOptions options;
    options.language = language;
    Session session(io, options);
    if (session.Start() != kExitOk) return std::nullopt;
    // The version line belongs to each port's log; only a refusal is said here.
    session.log().SetPrintLog(false);
    const gimbal::FirmwareLoadResult loaded = session.device().LoadFirmware(path);
    if (!loaded.ok()) {
        // Printing was turned off above, so what the session logged about the file is written out
        // here.
        for (const std::string& line : session.log().lines()) io.out << line << "\n";
        io.out << std::flush;
        if (const std::string reason = ReasonLeftToSay(UpgradeResultOf(loaded));
            one_port && !reason.empty())
            io.err << "gimbalctl: " << reason << "\n" << std::flush;
        return std::nullopt;
    }
    LoadedFirmware firmware;
    firmware.facts = DescribeFirmware(path, *loaded.firmware);
    firmware.image_bytes = ImageBytesAtFull(loaded.firmware->summary());
    // Ownership is shared with the change check, so the loaded firmware outlives the session,
    // which ends with this call.
    firmware.loaded = loaded.firmware;
    firmware.change = std::make_shared<FirmwareChangeCheck>(path, loaded.firmware);
    return firmware;
}

std::optional<LoadedFirmware> FirmwareForRuns(Io& io, const CatalogueChoiceOptions& choice,
                                              const std::vector<std::string>& operands,
                                              const CommonOptions& common, FleetOptions& options) {
    options.language = common.language;
    options.pace = common.pace;
    options.trace = common.trace;
    const std::uint8_t language = common.language;
    // Without a catalogue there must be an operand, as front() needs one;
    // CatalogueOperandsAccepted makes sure of it beforehand.
    if (choice.catalogue.empty())
        return LoadFirmwareOnce(io, operands.front(), language, options.one_port);
    options.chooser =
        OpenReleaseChooser(io, choice.catalogue, choice.trust, language, choice.reinstall);
    if (!options.chooser) return std::nullopt;
    // Its `loaded` and `change` stay null: the runs get the chooser instead, and Start skips the
    // check for a changed file.
    return LoadedFirmware{};
}

bool CatalogueOperandsAccepted(Io& io, const std::string& command,
                               const CatalogueChoiceOptions& choice,
                               const std::vector<std::string>& operands) {
    // Without a catalogue, --trust or --reinstall is refused before the operands are counted, so a
    // command line wrong in both ways gets that message alone.
    if (choice.catalogue.empty()) {
        if (!choice.trust.empty() || choice.reinstall) {
            UsageError(io, "--trust and --reinstall go with --catalogue");
            return false;
        }
        if (operands.size() == 1) return true;
        UsageError(io, command + " takes one firmware file");
        return false;
    }
    if (operands.empty()) return true;
    UsageError(io, command + " takes a firmware file or --catalogue, not both");
    return false;
}

bool ReportPathAccepted(Io& io, const std::string& report, const std::string& firmware,
                        const std::vector<std::string>& ports) {
    if (report.empty()) return true;
    const std::string why = ReportFileRefusal(report, firmware, ports);
    if (why.empty()) return true;
    io.err << "gimbalctl: " << why << "\n";
    return false;
}

std::unique_ptr<ReportFile> OpenReportFile(Io& io, const std::string& report) {
    std::string reason;
    auto file = ReportFile::Open(report, &reason);
    if (!file) io.err << "gimbalctl: " << reason << "\n";
    return file;
}

void AppendReportLine(Io& io, ReportFile& report, const RunRecord& record,
                      const FirmwareFacts& facts) {
    if (const auto error = report.Append(ReportLine(record, facts)))
        io.err << "gimbalctl: " << *error << "\n" << std::flush;
}

std::string SummaryLine(const RunRecord& record) {
    char seconds[32];
    // Rounded to one decimal: 83.27 seconds on port ttyUSB0 ends the line with "83.3 s".
    std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
    return record.port + " " + std::string(ResultName(record.result)) + " " + seconds + " s";
}

// The runner's own timer on the fleet's loop.
class FleetRunner::RetryMember : public FleetMember {
  public:
    explicit RetryMember(FleetRunner& runner) : runner_(runner) {}
    void OnFleetTimer(int) override { runner_.OnRetryTimer(); }
    void OnFleetSerialData() override {}
    void OnFleetSerialHangUp() override {}
    void OnFleetSerialWritten() override {}

  private:
    FleetRunner& runner_;
};

namespace {
constexpr std::chrono::milliseconds kRetryEvery{250};
}  // namespace

// The options are copied but `firmware` is kept by reference, so it must outlive the runner.
// settings_ is filled here, before any run is made from it, and its hooks capture `this`, which
// holds because the runner cannot be copied or moved.
FleetRunner::FleetRunner(Io& io, const FleetOptions& options, const LoadedFirmware& firmware)
    : io_(io), options_(options), firmware_(firmware), fleet_(loop_) {
    retry_member_ = std::make_unique<RetryMember>(*this);
    retry_slot_ = fleet_.Register(retry_member_.get());
    // Every core polls its receive ring each 5 ms: on a common grid the polls
    // of all ports share one wake-up.
    loop_.SetTimerGrid(gimbal::timing::kReceivePoll);
    settings_.language = options_.language;
    settings_.pace = options_.pace;
    settings_.trace = options_.trace;
    settings_.print_log = options_.print_log;
    settings_.read_versions = options_.read_versions;
    settings_.firmware = firmware_.loaded;
    settings_.image_bytes = firmware_.image_bytes;
    settings_.chooser = options_.chooser;
    if (settings_.chooser) settings_.read_versions = true;
    if (options_.one_port) {
        ShowOnePort();
    } else if (io_.err_is_terminal) {
        table_ = std::make_unique<StatusTable>(io_.err);
        // The table comes off the terminal before a run prints and goes back after it, so log
        // lines do not land in the middle of the rows.
        settings_.before_output = [this] { table_->Clear(); };
        settings_.after_output = [this] { DrawTable(true); };
    }
}

// table_ and bar_ are declared after runs_ and would be destroyed first if the members were left
// to go by themselves; clearing the runs here keeps both there for the output hooks until the last
// run is gone.
FleetRunner::~FleetRunner() {
    // The runs close their ports while the loop and the fleet still exist.
    runs_.clear();
    loop_.KillTimer(retry_slot_ * PortFleet::kSlotSpan);
    fleet_.Unregister(retry_slot_);
}

bool FleetRunner::OpenReport() {
    if (options_.report.empty()) return true;
    report_ = OpenReportFile(io_, options_.report);
    return report_ != nullptr;
}

UnitId FleetRunner::Launch(const std::string& port, const std::string& device) {
    const UnitId unit = ++last_unit_;
    // The settle time counts from this moment. Retries go through Start and not through here, so
    // they do not extend it.
    first_tries_.emplace(unit, PortRun::Clock::now());
    Start(unit, port, device);
    return unit;
}

void FleetRunner::Start(UnitId unit, const std::string& port, const std::string& device) {
    if (firmware_.change && firmware_.change->ChangedFirstTime())
        io_.err << "gimbalctl: " << firmware_.facts.path
                << " changed on disk; every unit still gets the file as it was loaded (sha256 "
                << firmware_.facts.sha256 << ")\n"
                << std::flush;
    runs_.push_back({unit, std::make_unique<PortRun>(fleet_, io_, port, settings_), false});
    runs_.back().run->SetDevicePath(device);
    ++running_;
    runs_.back().run->Start();
    DrawTable(true);
}

// on_end_ may launch another run from inside this walk: runs_ is a list, so adding to it leaves
// `it` valid, and the new entry at the end is reached in the same pass.
std::size_t FleetRunner::Poll() {
    bool changed = false;
    for (auto it = runs_.begin(); it != runs_.end();) {
        PortRun& run = *it->run;
        if (it->reported || !run.Poll()) {
            ++it;
            continue;
        }
        // Set before the callbacks, so a nested Poll, as when on_end_ calls AbortAll, passes over
        // this run and does not report it twice.
        it->reported = true;
        // A port that will be tried again has not ended: its entry goes, but running_ and its
        // first-try time stay, and neither the report nor on_end_ hears of this try.
        if (TryAgainLater(*it)) {
            it = runs_.erase(it);
            changed = true;
            continue;
        }
        first_tries_.erase(it->unit);
        --running_;
        if (table_) table_->Clear();
        if (options_.one_port && run.record().result == RunResult::aborted)
            SayAborted(run.record());
        // With a catalogue each run has its own file, so the facts come from its record, and are
        // empty ones when the record holds no file.
        if (report_)
            AppendReportLine(io_, *report_, run.record(),
                             run.record().from_catalogue
                                 ? run.record().file.value_or(FirmwareFacts{})
                                 : firmware_.facts);
        if (on_end_) on_end_(run.record(), it->unit);
        it = options_.table_keeps_ended ? std::next(it) : runs_.erase(it);
        changed = true;
    }
    // A run that left or ended forces a drawing at once; otherwise the table is drawn only when it
    // is due.
    DrawTable(changed);
    // One port says it once it has ended, as the plain flash always has.
    if (!options_.one_port) NoteLostOutput(io_);
    return running_;
}

bool FleetRunner::TryAgainLater(const Entry& entry) {
    const PortRun& run = *entry.run;
    if (!options_.settle || run.record().result != RunResult::open_failed ||
        run.port() == kSimulatedPort)
        return false;
    const auto now = PortRun::Clock::now();
    const auto known = first_tries_.find(entry.unit);
    const auto first = known != first_tries_.end() ? known->second : now;
    // The next try itself must fall within the settle time. With 1000 ms, a failure 700 ms after
    // the first try is tried again at 950 ms, while one at 800 ms would come at 1050 ms and so
    // counts as the end.
    if (now + kRetryEvery > first + *options_.settle) return false;
    // One timer serves all waiting ports and is set by the first of them. A port that joins later
    // may therefore start somewhat after its due time, at the first tick that finds it due.
    if (retries_.empty()) loop_.SetTimer(retry_slot_ * PortFleet::kSlotSpan, kRetryEvery);
    retries_.push_back({entry.unit, run.port(), run.device_path(), first, now + kRetryEvery});
    return true;
}

void FleetRunner::OnRetryTimer() {
    const auto now = PortRun::Clock::now();
    std::vector<Retry> due;
    for (auto it = retries_.begin(); it != retries_.end();) {
        if (it->due <= now) {
            due.push_back(*it);
            it = retries_.erase(it);
        } else {
            ++it;
        }
    }
    // Stopped before the due ports start, so that a later failure, finding retries_ empty, sets
    // the timer afresh.
    if (retries_.empty()) loop_.KillTimer(retry_slot_ * PortFleet::kSlotSpan);
    for (const Retry& retry : due) {
        --running_;  // counted again by Start
        Start(retry.unit, retry.port, retry.device);
    }
}

// The runs of waiting ports were erased when their retry was queued, so only their count and
// first-try times are taken back here. The timer is left alone: its next tick finds retries_ empty
// and stops it.
void FleetRunner::AbortAll(const std::string& reason) {
    // Ports waiting to be tried again end as they are: they never opened.
    running_ -= retries_.size();
    for (const Retry& retry : retries_) first_tries_.erase(retry.unit);
    retries_.clear();
    for (const Entry& entry : runs_) entry.run->Abort(reason);
    // Reports the runs that Abort has ended right away, without waiting for another event.
    Poll();
}

// The `ended` hook is set with or without a terminal, since the reason of a failure has to be said
// either way; the hooks that draw the bar are set only on a terminal.
void FleetRunner::ShowOnePort() {
    settings_.prefix_lines = false;
    settings_.ended = [this](const gimbal::UpgradeResult& result) {
        if (bar_) {
            bar_->Update(0, shown_.upper, shown_.position);
            bar_->Redraw();
            io_.err << "\n" << std::flush;
            // Gone before the reason is printed, so after_output cannot draw it again below.
            bar_.reset();
        }
        if (const std::string reason = ReasonLeftToSay(result); !reason.empty())
            io_.err << "gimbalctl: " << reason << "\n" << std::flush;
    };
    if (!io_.err_is_terminal) return;
    settings_.before_output = [this] {
        if (bar_) bar_->Clear();
    };
    settings_.after_output = [this] {
        if (bar_) bar_->Redraw();
    };
    settings_.started = [this](const gimbal::FirmwareSummary& summary) {
        bar_ = std::make_unique<ProgressBar>(io_.err, ImageBytesAtFull(summary));
        // Gives the last drawing in `ended` its range even when no progress was ever reported.
        shown_.upper = summary.progress_upper;
        bar_->Update(0, shown_.upper, 0);
        bar_->Redraw();
    };
    settings_.progress = [this](const gimbal::UpgradeProgress& progress) {
        shown_ = progress;
        if (bar_) bar_->Update(0, progress.upper, progress.position);
    };
}

void FleetRunner::SayAborted(const RunRecord& record) {
    // Moves off the bar's line, so the reason starts on a line of its own.
    if (bar_) io_.err << "\n";
    bar_.reset();
    io_.err << "gimbalctl: " << record.reason << "\n" << std::flush;
}

void FleetRunner::DrawTable(bool force) {
    if (!table_) return;
    const auto now = PortRun::Clock::now();
    if (!force && !table_->Due(now)) return;
    std::vector<RunRow> rows;
    for (const Entry& entry : runs_) rows.push_back(entry.run->Row(now));
    table_->Draw(rows);
    table_->MarkDrawn(now);
}

std::vector<RunRecord> FleetRunner::EndedRecords() const {
    std::vector<RunRecord> records;
    // Runs still going on are left out, as their records are not final; runs that Poll erased are
    // missing too.
    for (const Entry& entry : runs_)
        if (entry.reported) records.push_back(entry.run->record());
    return records;
}

void FleetRunner::FinishTable() {
    DrawTable(true);
}

}  // namespace gimbalctl
