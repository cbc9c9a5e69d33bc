#pragma once
// A simulated gimbal on a pseudo-terminal, as `gimbalctl simulate` and
// `--port sim` run it: the device model behind the pty wire, with the fault
// options of the command line mapped onto the device and the wire.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gimbal::sim {
class GimbalDevice;
class PtyGimbal;
}  // namespace gimbal::sim

namespace gimbalctl {

class OptionParser;

struct SimulationOptions {
    int refuse = 0;             // 1 or 2: the start command is refused with that argument
    bool silent = false;        // answers nothing at all
    int erase_fail_board = 0;   // 1..3: that board reports an erase failure
    double corrupt_rate = 0.0;  // per byte, both directions
    double drop_rate = 0.0;     // per byte, both directions
    bool noise = false;         // junk bytes between frames
    std::optional<std::uint64_t> stall_after;  // bytes sent before the device stalls
    std::chrono::milliseconds stall = std::chrono::milliseconds(30'000);
    std::optional<std::uint64_t> hangup_after;  // bytes sent before the pty is closed
    std::uint64_t seed = 1;
    bool paced = true;  // 115200 baud wire time
};

// Registers --refuse, --silent, --erase-fail, --corrupt, --drop, --noise,
// --stall-after, --stall-ms, --hangup-after, --seed and --no-pace.
void AddFaultOptions(OptionParser& parser, SimulationOptions& options);

class SimulatedGimbal {
  public:
    // Opens the pseudo-terminal and starts moving bytes; null (and the
    // reason) when the system has no pseudo-terminal to give.
    static std::unique_ptr<SimulatedGimbal> Start(const SimulationOptions& options,
                                                  std::string* reason);
    ~SimulatedGimbal();
    SimulatedGimbal(const SimulatedGimbal&) = delete;
    SimulatedGimbal& operator=(const SimulatedGimbal&) = delete;

    // The device path a port opens.
    const std::string& path() const;
    gimbal::sim::GimbalDevice& device();
    gimbal::sim::PtyGimbal& wire();

    // One line per board with the bytes it stored, and the wire's byte counts.
    std::vector<std::string> Summary();

  private:
    struct Parts;
    explicit SimulatedGimbal(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace gimbalctl
