#pragma once
// What `flash` and `station` share: the firmware file loaded and checked
// once, upgrade runs launched on one event loop, the live table (or one
// port's progress bar), and the report line and the caller's notice as each
// run ends.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/firmware_change.h"
#include "apps/gimbalctl/port_fleet.h"
#include "apps/gimbalctl/port_run.h"
#include "apps/gimbalctl/progress_bar.h"
#include "apps/gimbalctl/report_file.h"
#include "apps/gimbalctl/run_report.h"
#include "apps/gimbalctl/status_table.h"
#include "core/runtime/event_loop.h"

namespace gimbalctl {

struct LoadedFirmware {
    FirmwareFacts facts;  // of the loaded bytes
    std::uint64_t image_bytes = 0;
    // The bytes every port sends: read and checked once.
    std::shared_ptr<const gimbal::LoadedFirmware> loaded;
    std::shared_ptr<FirmwareChangeCheck> change;
};

// Loads the file as Download would, touching no port. On an illegal or
// unreadable file the texts Download would show are printed (and for
// `one_port` the reason too, as the upgrade's end) and nothing is returned.
std::optional<LoadedFirmware> LoadFirmwareOnce(Io& io, const std::string& path,
                                               std::uint8_t language, bool one_port);

struct FleetOptions;

// What the runs send: the file of `operands`, loaded once; or with a
// catalogue nothing yet, and `options.chooser` picks each gimbal's release.
// Nothing (the reason said) when the file or the catalogue is refused. The
// options every command shares go into `options` too.
std::optional<LoadedFirmware> FirmwareForRuns(Io& io, const CatalogueChoiceOptions& choice,
                                              const std::vector<std::string>& operands,
                                              const CommonOptions& common, FleetOptions& options);

// A firmware file or --catalogue, one of them: false after the usage error.
bool CatalogueOperandsAccepted(Io& io, const std::string& command,
                               const CatalogueChoiceOptions& choice,
                               const std::vector<std::string>& operands);

// With a catalogue: 0 when every run completed or was up to date; the exit
// status of those that did not when they agree; 1 otherwise.
int CatalogueRunsStatus(const std::vector<RunRecord>& records);

// Says on standard error why `report` may not be the report file, and
// returns false, when it is the firmware file, one of `ports` or no regular
// file.
bool ReportPathAccepted(Io& io, const std::string& report, const std::string& firmware,
                        const std::vector<std::string>& ports);
// Opens the report for appending; null (having said why) when it cannot.
std::unique_ptr<ReportFile> OpenReportFile(Io& io, const std::string& report);
// Appends a run's line; a failure is said on standard error.
void AppendReportLine(Io& io, ReportFile& report, const RunRecord& record,
                      const FirmwareFacts& facts);
// "PORT RESULT SECONDS s", as flash and station print a run that ended.
std::string SummaryLine(const RunRecord& record);

struct FleetOptions {
    // A plain flash of one port: its log without the port in front, a
    // progress bar in place of the table, and the reason of a failure in
    // place of the summary line.
    bool one_port = false;
    std::uint8_t language = gimbal::LANG_ENGLISH;
    std::chrono::milliseconds pace = gimbal::timing::kServedPacketPause;
    bool trace = false;
    bool print_log = true;          // each port's log on standard output, prefixed
    std::string report;             // empty: no report
    bool table_keeps_ended = true;  // ended runs stay in the live table
    bool read_versions = false;     // the gimbal's versions before and after, in the report
    // A port whose open fails is tried again until this long after its first
    // try; unset: not tried again.
    std::optional<std::chrono::milliseconds> settle;
    // Each gimbal's own release from a catalogue, in place of one file for all.
    std::shared_ptr<ReleaseChooser> chooser;
};

// A run's own identity, given at launch: two runs under one port name (a
// unit pulled and the next one plugged in under its name) are two units.
using UnitId = std::uint64_t;

class FleetRunner {
  public:
    using OnEnd = std::function<void(const RunRecord&, UnitId)>;

    FleetRunner(Io& io, const FleetOptions& options, const LoadedFirmware& firmware);
    ~FleetRunner();
    FleetRunner(const FleetRunner&) = delete;
    FleetRunner& operator=(const FleetRunner&) = delete;

    // Opens the report; false (having said why) when it cannot.
    bool OpenReport();
    // Appends to a report the caller opened.
    void UseReport(std::unique_ptr<ReportFile> report) { report_ = std::move(report); }
    void SetOnEnd(OnEnd on_end) { on_end_ = std::move(on_end); }

    gimbal::EventLoop& loop() { return loop_; }
    // Starts an upgrade on `port` now, opening `device` when given (the
    // device `port` named when it was seen) so a name that moves on meanwhile
    // cannot send this unit's bytes elsewhere. A retry keeps the unit's id.
    UnitId Launch(const std::string& port, const std::string& device = {});
    // The loop's timer for the ports waiting to be tried again.
    void OnRetryTimer();
    // Loop thread, after every event: reports the runs that ended (and drops
    // them) and keeps the table current. Returns the number still running.
    std::size_t Poll();
    std::size_t running() const { return running_; }
    // Ends every running upgrade as aborted, for `reason`.
    void AbortAll(const std::string& reason);
    // A report line could not be written.
    bool report_failed() const { return report_ && report_->any_failed(); }
    // The records of the ended runs the runner kept (table_keeps_ended), in launch order.
    std::vector<RunRecord> EndedRecords() const;
    // The table's final drawing (a terminal only).
    void FinishTable();

  private:
    void DrawTable(bool force);
    // One port: the bar's steps and how the run ended, on standard error.
    void ShowOnePort();
    void SayAborted(const RunRecord& record);
    class RetryMember;

    Io& io_;
    FleetOptions options_;
    const LoadedFirmware& firmware_;
    RunSettings settings_;
    gimbal::EventLoop loop_;
    PortFleet fleet_;
    void Start(UnitId unit, const std::string& port, const std::string& device);

    struct Entry {
        UnitId unit = 0;
        std::unique_ptr<PortRun> run;
        bool reported = false;
    };
    bool TryAgainLater(const Entry& entry);
    std::list<Entry> runs_;    // in launch order
    std::size_t running_ = 0;  // including the ports waiting to be tried again
    struct Retry {
        UnitId unit = 0;
        std::string port;
        std::string device;
        PortRun::Clock::time_point first_try;
        PortRun::Clock::time_point due;
    };
    std::vector<Retry> retries_;
    std::map<UnitId, PortRun::Clock::time_point> first_tries_;  // of the runs going on
    UnitId last_unit_ = 0;
    std::unique_ptr<RetryMember> retry_member_;
    int retry_slot_ = 0;
    std::unique_ptr<StatusTable> table_;
    std::unique_ptr<ProgressBar> bar_;  // one port on a terminal, while it runs
    gimbal::UpgradeProgress shown_;
    std::unique_ptr<ReportFile> report_;
    OnEnd on_end_;
};

}  // namespace gimbalctl
