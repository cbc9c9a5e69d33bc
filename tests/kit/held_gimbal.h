#pragma once
// A simulated gimbal kept for the life of a test or a benchmark run, so it
// can read what the boards stored and change the device while a program
// talks to it. Several may be held at once. It needs no test framework:
// whoever holds it checks ok() and reports reason().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulated_gimbal.h"

namespace gimbal::kit {

class HeldGimbal {
  public:
    explicit HeldGimbal(sim::SimulationOptions options = {});

    // False when no gimbal could be started; reason() says why.
    bool ok() const { return gimbal_ != nullptr; }
    const std::string& reason() const { return reason_; }

    // The device path a port opens; empty when not ok().
    const std::string& path() const;
    // A copy of what board 1, 2 or 3 has stored so far.
    std::vector<std::uint8_t> Stored(int board);
    // Runs `fn` with the wire kept off the device.
    void WithDevice(const std::function<void(sim::GimbalDevice&)>& fn);
    // Must be ok().
    sim::SimulatedGimbal& gimbal() { return *gimbal_; }

  private:
    std::string reason_;
    std::unique_ptr<sim::SimulatedGimbal> gimbal_;
};

}  // namespace gimbal::kit
