#pragma once
// What a device session tells the layers above it. Every call comes on the
// thread that drives the session; a listener only records or paints, it never
// calls back into the session from inside a call.
#include <cstdint>
#include <string_view>

#include "core/device/log_entry.h"
#include "core/firmware/firmware_loader.h"
#include "core/ops/outcomes.h"

namespace gimbal {

struct CalibrationCommand;
struct SerialError;

class DeviceListener {
  public:
    virtual ~DeviceListener() = default;

    virtual void OnLog(const LogEntry& /*entry*/) {}
    virtual void OnPortOpened() {}
    virtual void OnPortClosed() {}
    // An open failed; the port stays closed.
    virtual void OnPortOpenFailed(const SerialError& /*error*/) {}

    // A firmware file was read and checked (after its log entries), or could not be read.
    virtual void OnFirmwareLoaded(const FirmwareLoadResult& /*result*/) {}

    // The handshake starts (the port has just been opened for it).
    virtual void OnUpgradeStarted() {}
    virtual void OnUpgradeStateChanged(UpgradeState /*state*/) {}
    virtual void OnUpgradeProgress(const UpgradeProgress& /*progress*/) {}
    // The upgrade ended (also: it could not start, with the reason).
    virtual void OnUpgradeEnded(const UpgradeResult& /*result*/) {}

    // A reply of the command set, its status text that of the page that owns
    // the command; `command` is null for a sub-command of no row.
    virtual void OnCalibrationReply(const CalibrationReply& /*reply*/,
                                    const CalibrationCommand* /*command*/) {}
    // A command ended without its reply: no_reply after a timed request's
    // ten ticks, device_lost while it waited, port_closed when nothing was
    // sent (a timed request still waits out its ticks).
    virtual void OnCalibrationFailed(const CalibrationCommand& /*command*/,
                                     CalibrationOutcome /*outcome*/) {}

    // The device went away; the port has been closed. `reason` is the port's
    // account of it.
    virtual void OnDeviceLost(std::string_view /*reason*/) {}
};

}  // namespace gimbal
