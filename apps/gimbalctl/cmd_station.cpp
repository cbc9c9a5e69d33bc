// gimbalctl station [--match GLOB]... [--count N] FILE: flashes every port
// that appears and matches, each as soon as it appears, any number at once.
// A port is flashed once while it stays present; gone and back, it is a new
// unit. A port whose open fails is tried again for the settle time (udev may
// not have given it its permissions yet). One line per finished unit on
// standard output. A unit is a device, not a name: each run holds the device
// it was started on and frees exactly that when it ends, so a name re-plugged
// onto another device and a device number handed to a new name are each a
// new unit, and neither can be held back by the other's run.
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
        runner_.SetOnEnd(
            [this](const RunRecord& record, UnitId unit) { OnUnitEnded(record, unit); });
    }

    void SetWatcher(PortWatcher* watcher) { watcher_ = watcher; }

    // Loop thread: the ports may have changed; `removed` went away meanwhile.
    // A device is known by its key, so its second name is not a second unit.
    // The key alone is not enough: a device number freed by one unit is given
    // to the next, and the scan may see the new name before the old one's
    // removal arrives. The device stays the same unit only while one of the
    // names it was seen under is still there, as the same link: a link
    // re-pointed in one step is a new name even on the same device number.
    void Rescan(const std::vector<std::string>& removed = {}) {
        for (const std::string& port : removed) {
            for (auto it = present_.begin(); it != present_.end();) {
                if (it->second.names.count(port) != 0)
                    it = present_.erase(it);
                else
                    ++it;
            }
        }
        std::map<std::string, Names> now;  // key -> its names
        for (const std::string& port : watcher_->Scan()) {
            std::string key = DeviceKey(port);
            if (key.empty()) continue;  // no serial port, or gone already
            now[std::move(key)][port] = NameIdentity(port);
        }
        for (auto it = present_.begin(); it != present_.end();) {
            const auto seen = now.find(it->first);
            if (seen == now.end() || !SharesAName(seen->second, it->second.names)) {
                it = present_.erase(it);
                continue;
            }
            it->second.names = seen->second;
            if (it->second.names.count(it->second.port) == 0)
                it->second.port = it->second.names.begin()->first;
            ++it;
        }
        for (auto& [key, names] : now) {
            const std::string port = names.begin()->first;
            present_.emplace(key, Present{port, std::move(names), 0});
        }
        // Back while a unit still runs on this device: the new unit waits for it.
        for (const auto& [key, present] : present_)
            if (present.unit == 0) StartIfFree(key);
    }

    // Loop thread: the first request stops new units, the second aborts the running ones.
    void OnSignal(int count) {
        if (!stopping_) io_.err << kFirstStopNote << "\n" << std::flush;
        stopping_ = true;
        if (count >= 2) runner_.AbortAll(std::string(kSecondStopReason));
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
    // A device present now: the name a unit of it runs under, every name it
    // has, and the unit started for this presence (0: none yet).
    // Each name with its identity (see NameIdentity).
    using Names = std::map<std::string, std::string>;
    struct Present {
        std::string port;
        Names names;
        UnitId unit = 0;
    };

    static bool SharesAName(const Names& a, const Names& b) {
        for (const auto& [name, identity] : a) {
            const auto same = b.find(name);
            if (same != b.end() && same->second == identity) return true;
        }
        return false;
    }

    bool MayStart() const { return !stopping_ && (!count_ || started_ < *count_); }

    // Starts the unit of the device present under `key` unless it has one, or
    // an earlier unit still runs on that device (it is started when that ends).
    void StartIfFree(const std::string& key) {
        const auto it = present_.find(key);
        if (it == present_.end() || it->second.unit != 0 || occupied_.count(key) != 0 ||
            !MayStart())
            return;
        // The name was given to another device since the scan: the rescan its
        // change brings decides.
        if (DeviceKey(it->second.port) != key) return;
        ++started_;
        const UnitId unit = runner_.Launch(it->second.port, DevicePath(it->second.port));
        it->second.unit = unit;
        // The run may have ended within Launch; Poll reports it later.
        occupied_[key] = unit;
        unit_keys_[unit] = key;
    }

    void OnUnitEnded(const RunRecord& record, UnitId unit) {
        io_.out << SummaryLine(record) << "\n" << std::flush;
        ++finished_;
        all_complete_ = all_complete_ && (record.result == RunResult::complete ||
                                          record.result == RunResult::up_to_date);
        // Frees exactly the device this unit held, whatever its name does now.
        const auto held = unit_keys_.find(unit);
        if (held == unit_keys_.end()) return;
        const std::string key = held->second;
        unit_keys_.erase(held);
        if (const auto it = occupied_.find(key); it != occupied_.end() && it->second == unit)
            occupied_.erase(it);
        // A device that came back meanwhile starts now; not from inside the runner's own poll.
        runner_.loop().Post([this, key] { StartIfFree(key); });
    }

    Io& io_;
    FleetRunner& runner_;
    std::optional<long long> count_;
    PortWatcher* watcher_ = nullptr;
    // Devices by key (see DeviceKey).
    std::map<std::string, Present> present_;   // there now, started or waiting for its device
    std::map<std::string, UnitId> occupied_;   // the unit running on a device
    std::map<UnitId, std::string> unit_keys_;  // a running unit -> the device it holds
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

    const std::optional<LoadedFirmware> firmware =
        FirmwareForRuns(io, choice, operands, common, options);
    if (!firmware) return kExitBadFile;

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
