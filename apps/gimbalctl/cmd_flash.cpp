// gimbalctl flash --port PORT... FILE: the firmware page's Open File and
// Download on a terminal, one upgrade per port, all at once from one loop.
// One port shows its log as the log box does, message boxes on standard
// error and on a terminal a progress bar; several put the port in front of
// each line, draw a live table and end with a line per port on standard
// error. A stop request (interrupt, terminate, hang-up) lets the running
// upgrades end; a second aborts them.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/fleet_runner.h"
#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/port_watcher.h"
#include "apps/gimbalctl/release_chooser.h"

namespace gimbalctl {
namespace {

// The procedure ends itself within its time-outs; this only guards against a
// loop that never hears from a port again.
constexpr std::chrono::hours kSafetyLimit{4};

// A file given to one port is all the plain flash ever checked: --trust and
// --reinstall without a catalogue pass unread there.
bool OnePortOperandsAccepted(Io& io, const std::vector<std::string>& operands) {
    if (operands.size() == 1) return true;
    UsageError(io, "flash takes one firmware file");
    return false;
}

// One port's status is its own result's; with a catalogue, up to date counts
// as done; otherwise every port must have completed.
int RunsStatus(const FleetOptions& options, const std::vector<RunRecord>& records) {
    if (options.chooser) return CatalogueRunsStatus(records);
    if (options.one_port && !records.empty()) return ResultExitStatus(records.front().result);
    for (const RunRecord& record : records)
        if (record.result != RunResult::complete) return kExitFailed;
    return kExitOk;
}

}  // namespace

int CatalogueRunsStatus(const std::vector<RunRecord>& records) {
    std::optional<int> status;
    for (const RunRecord& record : records) {
        const int one = ResultExitStatus(record.result);
        if (one == kExitOk) continue;
        if (status && *status != one) return kExitFailed;
        status = one;
    }
    return status.value_or(kExitOk);
}

int RunFlash(const FlashOptions& flash, Io& io) {
    const CommonOptions& common = flash.common;
    const std::vector<std::string>& ports = flash.ports;
    const std::vector<std::string>& operands = flash.operands;
    const CatalogueChoiceOptions& choice = flash.choice;
    FleetOptions options;
    options.report = flash.report;
    options.read_versions = flash.read_versions;
    // Versions to read (kept in the report) or a catalogue show as several ports do.
    options.one_port = ports.size() == 1 && !flash.read_versions && choice.catalogue.empty();
    if (ports.empty()) return UsageError(io, "flash needs --port PORT");
    if (options.one_port ? !OnePortOperandsAccepted(io, operands)
                         : !CatalogueOperandsAccepted(io, "flash", choice, operands))
        return kExitUsage;
    for (std::size_t i = 0; i < ports.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (ports[i] == ports[j] && ports[i] != kSimulatedPort)
                return UsageError(io, "port '" + ports[i] + "' given twice");

    const std::string& source = choice.catalogue.empty() ? operands.front() : choice.catalogue;
    if (!ReportPathAccepted(io, options.report, source, ports)) return kExitUsage;

    // One port has always opened its report before reading the file: a file
    // refused there leaves the report empty, not missing.
    std::unique_ptr<ReportFile> report;
    if (options.one_port && !options.report.empty()) {
        if (const std::string why = FirmwareFileRefusal(operands.front()); !why.empty()) {
            io.err << "gimbalctl: " << why << "\n";
            return kExitBadFile;
        }
        report = OpenReportFile(io, options.report);
        if (!report) return kExitUsage;
    }
    const std::optional<LoadedFirmware> firmware =
        FirmwareForRuns(io, choice, operands, common, options);
    if (!firmware) return kExitBadFile;

    FleetRunner runner(io, options, *firmware);
    if (report)
        runner.UseReport(std::move(report));
    else if (!runner.OpenReport())
        return kExitUsage;
    gimbal::EventLoop& loop = runner.loop();
    const auto signals = CatchStopSignals([&loop, &runner, &io](int count) {
        // Every port started at once: the first request has nothing to hold back.
        loop.Post([&runner, &io, count] {
            if (count == 1) io.err << kFirstStopNote << "\n" << std::flush;
            if (count >= 2) runner.AbortAll(std::string(kSecondStopReason));
        });
    });
    for (const std::string& port : ports) runner.Launch(port);
    loop.RunUntil([&runner] { return runner.Poll() == 0; }, kSafetyLimit);
    if (runner.running() != 0) {
        const std::string limit = std::to_string(kSafetyLimit.count()) + " hours";
        if (!options.one_port)
            io.err << "gimbalctl: the upgrades did not end within " << limit << "\n";
        runner.AbortAll("the upgrade did not end within " + limit);
    }
    runner.FinishTable();
    const std::vector<RunRecord> records = runner.EndedRecords();
    if (!options.one_port)
        for (const RunRecord& record : records) io.err << SummaryLine(record) << "\n";
    io.err << std::flush;
    if (const int status = RunsStatus(options, records); status != kExitOk) return status;
    return runner.report_failed() ? kExitReportError : kExitOk;
}

}  // namespace gimbalctl
