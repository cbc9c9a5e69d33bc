#pragma once
// Serial ports that come and go, for the station: the ports whose names match
// a set of patterns, and a call whenever that set may have changed. Linux
// watches the patterns' directories with inotify; Windows polls the
// registry's port list.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gimbalctl {

class PortWatcher {
  public:
    virtual ~PortWatcher() = default;
    // The matching ports present now, sorted.
    virtual std::vector<std::string> Scan() = 0;
};

// Called on the watcher's own thread when the ports may have changed, with
// the ones seen going away meanwhile (a port gone and back between two scans
// is in `removed` and in the next scan).
using PortChange = std::function<void(std::vector<std::string> removed)>;

// Starts watching. A folder of a pattern that does not exist yet is waited
// for. Null, with the reason, when the patterns cannot be watched.
std::unique_ptr<PortWatcher> WatchPorts(const std::vector<std::string>& patterns,
                                        PortChange on_change, std::string* reason);

// What makes `port` one device whatever name it appears under (a link in
// /dev/serial/by-id and /dev/ttyUSB0 are one): its device number on Linux,
// its name on Windows. Empty when `port` is no serial port (a match of
// '/dev/*' that is a watchdog or a disk) or has gone.
std::string DeviceKey(const std::string& port);

// What tells one appearance of the name `port` from the next: a link
// re-pointed in one step (renamed over the old one) is a new link, though its
// name and even its device number may be the same. Empty when it is gone.
std::string NameIdentity(const std::string& port);

// The device node `port` names now (a link resolved), to open the device the
// key was taken from even if the name is given to another one meanwhile; the
// name itself where names are not links (Windows).
std::string DevicePath(const std::string& port);

// The patterns used when none is given.
std::vector<std::string> DefaultPortPatterns();

// Shell-style matching of a whole name: '*' any run of characters, '?' one
// character; everything else stands for itself.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Ends a station or a flash gracefully on the first interrupt, terminate or
// hang-up request and at once on the second: `on_signal` gets the count so
// far, on a thread of its own. Handlers are restored when the object goes.
class StopSignals {
  public:
    virtual ~StopSignals() = default;
};
std::unique_ptr<StopSignals> CatchStopSignals(std::function<void(int count)> on_signal);

// Said on standard error at the first request.
inline constexpr std::string_view kFirstStopNote =
    "gimbalctl: stopping once the running upgrades end; a second request aborts them";
// The reason an aborted run gives.
inline constexpr std::string_view kSecondStopReason = "stopped by a second interrupt request";

}  // namespace gimbalctl
