// gimbalctl station [--match GLOB]... [--count N] FILE: flashes every port
// that appears and matches, each as soon as it appears, any number at once.
// A port is flashed once while it stays present; gone and back, it is a new
// unit. A port whose open fails is tried again for the settle time (udev may
// not have given it its permissions yet). One line per finished unit on
// standard output.
#include <limits>
#include <map>
#include <ostream>
#include <set>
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

// Runs until told to stop; the loop needs some end.
constexpr std::chrono::hours kForever{24 * 365};
constexpr std::chrono::milliseconds kDefaultSettle{3000};

class Station {
  public:
    Station(Io& io, FleetRunner& runner, std::optional<long long> count)
        : io_(io), runner_(runner), count_(count) {
        runner_.SetOnEnd([this](const RunRecord& record) { OnUnitEnded(record); });
    }

    void SetWatcher(PortWatcher* watcher) { watcher_ = watcher; }

    // Loop thread: the ports may have changed; `removed` went away meanwhile.
    // A device is known by its key, so its second name is not a second unit.
    // The key alone is not enough: a device number freed by one unit is given
    // to the next, and the scan may see the new name before the old one's
    // removal arrives. The device stays the same unit only while one of the
    // names it was seen under is still there.
    void Rescan(const std::vector<std::string>& removed = {}) {
        for (const std::string& port : removed) {
            for (auto it = present_.begin(); it != present_.end();) {
                if (it->second.names.count(port) != 0) {
                    waiting_.erase(it->first);
                    it = present_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        std::map<std::string, std::set<std::string>> now;  // key -> its names
        for (const std::string& port : watcher_->Scan()) {
            std::string key = DeviceKey(port);
            if (key.empty()) continue;  // no serial port, or gone already
            now[std::move(key)].insert(port);
        }
        for (auto it = present_.begin(); it != present_.end();) {
            const auto seen = now.find(it->first);
            if (seen == now.end() || !SharesAName(seen->second, it->second.names)) {
                waiting_.erase(it->first);
                it = present_.erase(it);
                continue;
            }
            it->second.names = seen->second;
            if (it->second.names.count(it->second.port) == 0)
                it->second.port = *it->second.names.begin();
            ++it;
        }
        for (auto& [key, names] : now) {
            const std::string port = *names.begin();
            if (!present_.emplace(key, Present{port, std::move(names)}).second) continue;
            // Back while its last run still ends: the new unit waits for it.
            if (busy_.count(key) != 0)
                waiting_.insert(key);
            else
                Launch(port, key);
        }
    }

    // Loop thread: the first request stops new units, the second aborts the running ones.
    void OnSignal(int count) {
        stopping_ = true;
        waiting_.clear();
        if (count >= 2) runner_.AbortAll("stopped by a second interrupt request");
    }

    bool Done() {
        runner_.Poll();
        if (count_ && finished_ >= *count_) return true;
        return stopping_ && runner_.running() == 0;
    }

    int ExitStatus() const {
        if (!all_complete_) return kExitFailed;
        return runner_.report_failed() ? kExitReportError : kExitOk;
    }

  private:
    // A device present now: the name a unit of it runs under, and every name it has.
    struct Present {
        std::string port;
        std::set<std::string> names;
    };

    static bool SharesAName(const std::set<std::string>& a, const std::set<std::string>& b) {
        for (const std::string& name : a)
            if (b.count(name) != 0) return true;
        return false;
    }

    bool MayStart() const { return !stopping_ && (!count_ || started_ < *count_); }

    void Launch(const std::string& port, const std::string& key) {
        if (!MayStart()) return;
        ++started_;
        busy_.insert(key);
        run_keys_[port] = key;
        runner_.Launch(port);
    }

    void OnUnitEnded(const RunRecord& record) {
        io_.out << SummaryLine(record) << "\n" << std::flush;
        ++finished_;
        all_complete_ = all_complete_ && (record.result == RunResult::complete ||
                                          record.result == RunResult::up_to_date);
        const std::string key = run_keys_[record.port];
        run_keys_.erase(record.port);
        busy_.erase(key);
        if (waiting_.erase(key) != 0) {
            // Not from inside the runner's own poll.
            const std::string port = present_[key].port;
            runner_.loop().Post([this, port, key] { Launch(port, key); });
        }
    }

    Io& io_;
    FleetRunner& runner_;
    std::optional<long long> count_;
    PortWatcher* watcher_ = nullptr;
    // Devices by key (see DeviceKey).
    std::map<std::string, Present> present_;       // flashed or being flashed, still there
    std::map<std::string, std::string> run_keys_;  // the name of a running unit -> its key
    std::set<std::string> busy_;                   // a run is going on this device
    std::set<std::string> waiting_;                // came back while its last run still went on
    long long started_ = 0;
    long long finished_ = 0;
    bool stopping_ = false;
    bool all_complete_ = true;
};

}  // namespace

int RunStation(const StationOptions& given, Io& io) {
    const CommonOptions& common = given.common;
    FleetOptions options;
    options.report = given.report;
    options.read_versions = given.read_versions;
    options.settle = given.settle;
    std::vector<std::string> patterns = given.patterns;
    const std::optional<long long> count = given.count;
    const std::vector<std::string>& operands = given.operands;
    const CatalogueChoiceOptions& choice = given.choice;
    if (!CatalogueOperandsAccepted(io, "station", choice, operands)) return kExitUsage;
    if (patterns.empty()) patterns = DefaultPortPatterns();

    const std::string& source = choice.catalogue.empty() ? operands.front() : choice.catalogue;
    if (!ReportPathAccepted(io, options.report, source, {})) return kExitUsage;

    std::optional<LoadedFirmware> firmware;
    if (choice.catalogue.empty()) {
        firmware = LoadFirmwareOnce(io, operands.front(), common.language);
    } else {
        options.chooser = OpenReleaseChooser(io, choice.catalogue, choice.trust, common.language,
                                             choice.reinstall);
        if (options.chooser) firmware.emplace();
    }
    if (!firmware) return kExitBadFile;

    options.language = common.language;
    options.pace = common.pace;
    options.trace = common.trace;
    options.print_log = false;
    options.table_keeps_ended = false;
    if (!options.settle) options.settle = kDefaultSettle;
    FleetRunner runner(io, options, *firmware);
    if (!runner.OpenReport()) return kExitUsage;
    Station station(io, runner, count);
    gimbal::EventLoop& loop = runner.loop();

    std::string reason;
    const auto watcher = WatchPorts(
        patterns,
        [&loop, &station](std::vector<std::string> removed) {
            loop.Post([&station, removed = std::move(removed)] { station.Rescan(removed); });
        },
        &reason);
    if (!watcher) {
        io.err << "gimbalctl: " << reason << "\n";
        return kExitFailed;
    }
    station.SetWatcher(watcher.get());
    const auto signals = CatchStopSignals([&loop, &station](int signal_count) {
        loop.Post([&station, signal_count] { station.OnSignal(signal_count); });
    });
    station.Rescan();
    loop.RunUntil([&station] { return station.Done(); }, kForever);
    runner.AbortAll("the station ended");
    return station.ExitStatus();
}

}  // namespace gimbalctl
