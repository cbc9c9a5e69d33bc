#pragma once
// `gimbalctl flash`'s logic: load the file, run the upgrade, wait for its
// result and turn it into the exit status. It runs against a FlashBench so
// tests drive it on a virtual clock; the subcommand's bench is a Session.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

#include "core/device/device_session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {

class FlashBench {
  public:
    virtual ~FlashBench() = default;
    // A device session that knows the port to flash.
    virtual gimbal::DeviceSession& device() = 0;
    // Runs the session until `done` or the time-out; true when `done` was met.
    virtual bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;
};

struct FlashHooks {
    // The upgrade has started with this file.
    std::function<void(const gimbal::FirmwareSummary&)> started;
    std::function<void(const gimbal::UpgradeProgress&)> progress;
    // The upgrade ended (before its reason is printed).
    std::function<void(const gimbal::UpgradeResult&)> ended;
    // Asked while waiting: true ends the wait with the upgrade unfinished
    // (the operator's second stop request); the caller says why.
    std::function<bool()> abort_requested;
};

// RunFlashProcedure's status when abort_requested ended it.
inline constexpr int kFlashAborted = -1;

// Loads `path`, starts the upgrade and waits for its result; prints the
// reason of a failure on `err`. Returns the exit status, or kFlashAborted.
int RunFlashProcedure(FlashBench& bench, const std::string& path, std::ostream& err,
                      const FlashHooks& hooks = {});

}  // namespace gimbalctl
