#pragma once
// The device side of a simulated link: bytes in from the host, bytes out to
// it, and a notion of the device's own time so it can pace itself. The wire
// (a pseudo-terminal, or an in-memory port in tests) drives an endpoint.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

namespace gimbal::sim {

using Micros = std::chrono::microseconds;

class DeviceEndpoint {
  public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    virtual ~DeviceEndpoint() = default;

    // Where the device's outgoing bytes go.
    virtual void SetSink(Sink sink) = 0;
    // Bytes from the host, as they arrive at device time `now`.
    virtual void Receive(std::span<const std::uint8_t> bytes, Micros now) = 0;
    // Lets the device act on time (pending answers, re-requests) up to `now`.
    virtual void Advance(Micros now) = 0;
    // When the device next wants Advance to be called; Micros::max() for never.
    virtual Micros NextWakeup() const = 0;
};

}  // namespace gimbal::sim
