// gimbalctl flash --port P1 --port P2 ... FILE: one upgrade per port, all at
// once from one loop. Each port's log goes to standard output with the port in
// front; at the end a line per port on standard error. One port is the plain
// flash. An interrupt, terminate or hang-up request lets the running ports
// end; a second aborts them.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/fleet_runner.h"
#include "apps/gimbalctl/port_watcher.h"
#include "apps/gimbalctl/release_chooser.h"
#include "apps/gimbalctl/session.h"

namespace gimbalctl {
namespace {

// The procedure ends itself within its time-outs; this only guards against a
// loop that never hears from a port again.
constexpr std::chrono::hours kSafetyLimit{4};

}  // namespace

// Several ports, versions to read (kept in the report) or a catalogue take the fleet's way.
int RunFlashCommand(const FlashOptions& options, Io& io) {
    return options.ports.size() > 1 || options.read_versions || !options.choice.catalogue.empty()
               ? RunFlashPorts(options, io)
               : RunFlash(options, io);
}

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

int RunFlashPorts(const FlashOptions& flash, Io& io) {
    const CommonOptions& common = flash.common;
    const std::vector<std::string>& ports = flash.ports;
    const std::vector<std::string>& operands = flash.operands;
    FleetOptions options;
    options.report = flash.report;
    options.read_versions = flash.read_versions;
    if (ports.empty()) return UsageError(io, "flash needs --port PORT");
    const CatalogueChoiceOptions& choice = flash.choice;
    if (!CatalogueOperandsAccepted(io, "flash", choice, operands)) return kExitUsage;
    for (std::size_t i = 0; i < ports.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (ports[i] == ports[j] && ports[i] != kSimulatedPort)
                return UsageError(io, "port '" + ports[i] + "' given twice");

    const std::string& source = choice.catalogue.empty() ? operands.front() : choice.catalogue;
    if (!ReportPathAccepted(io, options.report, source, ports)) return kExitUsage;

    const std::optional<LoadedFirmware> firmware =
        FirmwareForRuns(io, choice, operands, common.language, options);
    if (!firmware) return kExitBadFile;

    options.language = common.language;
    options.pace = common.pace;
    options.trace = common.trace;
    FleetRunner runner(io, options, *firmware);
    if (!runner.OpenReport()) return kExitUsage;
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
        io.err << "gimbalctl: the upgrades did not end within " << kSafetyLimit.count()
               << " hours\n";
        runner.AbortAll("the upgrade did not end within " + std::to_string(kSafetyLimit.count()) +
                        " hours");
    }
    runner.FinishTable();
    bool all_complete = true;
    const std::vector<RunRecord> records = runner.EndedRecords();
    for (const RunRecord& record : records) {
        io.err << SummaryLine(record) << "\n";
        all_complete = all_complete && record.result == RunResult::complete;
    }
    io.err << std::flush;
    if (options.chooser) {
        if (const int status = CatalogueRunsStatus(records); status != kExitOk) return status;
    } else if (!all_complete) {
        return kExitFailed;
    }
    return runner.report_failed() ? kExitReportError : kExitOk;
}

}  // namespace gimbalctl
