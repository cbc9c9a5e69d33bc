#include "apps/gimbalctl/fleet_runner.h"

#include <cstdio>
#include <iterator>
#include <ostream>

#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {

std::optional<LoadedFirmware> LoadFirmwareOnce(Io& io, const std::string& path,
                                               std::uint8_t language) {
    CommonOptions options;
    options.language = language;
    Session session(io, options);
    if (session.Start() != kExitOk) return std::nullopt;
    // The version line belongs to each port's log; only a refusal is said here.
    session.log().SetPrintLog(false);
    const gimbal::FirmwareLoadResult loaded = session.device().LoadFirmware(path);
    if (!loaded.ok()) {
        for (const std::string& line : session.log().lines()) io.out << line << "\n";
        io.out << std::flush;
        return std::nullopt;
    }
    const std::vector<std::uint8_t>& bytes = session.device().link().m_image;
    LoadedFirmware firmware;
    firmware.facts = DescribeFirmware(path, bytes);
    firmware.image_bytes = ImageBytesAtFull(path, bytes);
    return firmware;
}

void AddReportOption(OptionParser& parser, std::string& report) {
    parser.AddValue("--report", [&report](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return "empty report path";
        report = value;
        return std::nullopt;
    });
}

std::string SummaryLine(const RunRecord& record) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
    return record.port + " " + std::string(RunResultName(record.result)) + " " + seconds + " s";
}

FleetRunner::FleetRunner(Io& io, const FleetOptions& options, const LoadedFirmware& firmware)
    : io_(io), options_(options), firmware_(firmware), fleet_(loop_) {
    // Every core polls its receive ring each 5 ms: on a common grid the polls
    // of all ports share one wake-up.
    loop_.SetTimerGrid(gimbal::timing::kReceivePoll);
    settings_.language = options_.language;
    settings_.pace = options_.pace;
    settings_.trace = options_.trace;
    settings_.print_log = options_.print_log;
    settings_.firmware_path = firmware_.facts.path;
    settings_.image_bytes = firmware_.image_bytes;
    if (io_.err_is_terminal) {
        table_ = std::make_unique<StatusTable>(io_.err);
        settings_.before_output = [this] { table_->Clear(); };
        settings_.after_output = [this] { DrawTable(true); };
    }
}

FleetRunner::~FleetRunner() {
    // The runs close their ports while the loop and the fleet still exist.
    runs_.clear();
}

bool FleetRunner::OpenReport() {
    if (options_.report.empty()) return true;
    report_ = std::make_unique<ReportWriter>(options_.report);
    if (!report_->ok()) {
        io_.err << "gimbalctl: " << report_->error() << "\n";
        return false;
    }
    return true;
}

void FleetRunner::Launch(const std::string& port) {
    runs_.push_back({std::make_unique<PortRun>(fleet_, io_, port, settings_), false});
    ++running_;
    runs_.back().run->Start();
    DrawTable(true);
}

std::size_t FleetRunner::Poll() {
    bool changed = false;
    for (auto it = runs_.begin(); it != runs_.end();) {
        PortRun& run = *it->run;
        if (it->reported || !run.Poll()) {
            ++it;
            continue;
        }
        it->reported = true;
        --running_;
        if (report_ && !report_->Append(run.record(), firmware_.facts))
            io_.err << "gimbalctl: cannot write the report " << options_.report << "\n";
        if (on_end_) {
            if (table_) table_->Clear();
            on_end_(run.record());
        }
        it = options_.table_keeps_ended ? std::next(it) : runs_.erase(it);
        changed = true;
    }
    DrawTable(changed);
    return running_;
}

void FleetRunner::AbortAll() {
    for (const Entry& entry : runs_) entry.run->Abort();
    Poll();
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
    for (const Entry& entry : runs_)
        if (entry.reported) records.push_back(entry.run->record());
    return records;
}

void FleetRunner::FinishTable() {
    DrawTable(true);
}

}  // namespace gimbalctl
