#pragma once
// What the upgrade needs of the session that runs it: the port and its
// queue, the timers, the loaded file, the log and the listeners. The session
// implements it; the upgrade knows nothing else of the session.
#include <chrono>

#include "core/link/gimbal_link.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"
#include "core/runtime/timers.h"

namespace gimbal {

class LoadedFirmware;

class UpgradeHost {
  public:
    virtual ~UpgradeHost() = default;
    // ---- Port.
    virtual CGimbalLink& link() = 0;
    // Opens a closed port, closes an open one, as the serial bar's button does.
    virtual void TogglePort() = 0;
    // After a whole frame was written: true when part of it still waits in
    // the port's queue (the session is held until the driver takes it).
    virtual bool HoldWhileQueued() = 0;
    virtual bool write_in_flight() const = 0;
    virtual bool hung_up() const = 0;
    // The device went away: the session closes the port and ends what runs.
    virtual void OnDeviceGone() = 0;
    // Holds the session for the device's pace after a served packet.
    virtual void StartPacketPause() = 0;
    virtual std::chrono::milliseconds packet_pause() const = 0;

    // ---- Time.
    virtual Timers& timers() = 0;

    // ---- The file to send: the last one read (null before any), its kind
    // and the packets of its last successful load.
    virtual const LoadedFirmware* loaded_firmware() const = 0;
    virtual int firmware_kind() const = 0;
    virtual int total_packets() const = 0;

    // ---- What the session tells its listeners.
    virtual void Log(StringId string_id) = 0;
    virtual void LogTimeStamp() = 0;
    virtual void TellUpgradeStarted() = 0;
    virtual void TellUpgradeState(UpgradeState state) = 0;
    virtual void TellUpgradeProgress(const UpgradeProgress& progress) = 0;
    virtual void TellUpgradeEnded(const UpgradeResult& result) = 0;
};

}  // namespace gimbal
