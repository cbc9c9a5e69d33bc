#pragma once
// What gimbalctl's procedures (a calibration command, the guided joystick,
// the version check) drive: a device session and time. The commands' bench is
// a Session on a real port; tests give one on a virtual clock.
#include <chrono>
#include <functional>

#include "core/device/device_session.h"

namespace gimbalctl {

class DeviceBench {
  public:
    virtual ~DeviceBench() = default;
    virtual gimbal::DeviceSession& device() = 0;
    // The language of the texts shown.
    virtual gimbal::Language language() const = 0;
    // Runs the session until `done` or the time-out; true when `done` was met.
    virtual bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;
    // The device went away: waiting longer cannot bring a reply.
    virtual bool Lost() const { return false; }
};

}  // namespace gimbalctl
