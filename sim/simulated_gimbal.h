#pragma once
// A simulated gimbal on a pseudo-terminal: the device model behind the pty
// wire, with a few plain options mapped onto the device and the wire. The
// window's --simulate, gimbalctl (simulate, --port sim), the tests and the
// benchmarks all start it here. Each object has its own pseudo-terminal and
// wire thread, so one process may hold as many as it likes. Windows has no
// pseudo-terminals: there Start says so and makes nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/calibration_responder.h"

namespace gimbal::sim {

class GimbalDevice;
class PtyGimbal;

// Why Start fails on Windows, for the programs to pass on.
inline constexpr const char* kNoPseudoTerminalText =
    "the simulated gimbal needs a pseudo-terminal, which Windows does not have; run "
    "'gimbalctl simulate --link PATH' on Linux and open its port";

struct SimulationOptions {
    int refuse = 0;                   // 1 or 2: the start command is refused with that argument
    bool silent = false;              // answers nothing at all
    int erase_fail_board = 0;         // 1..3: that board reports an erase failure
    double corrupt_rate = 0.0;        // per byte
    double drop_rate = 0.0;           // per byte
    double corrupt_frame_rate = 0.0;  // per frame, one byte
    // The directions the three rates above apply to: the command line's
    // options always damage both.
    enum class Direction { both, to_host, to_device };
    Direction fault_direction = Direction::both;
    bool noise = false;  // junk bytes between frames
    // Bytes received from the host (mostly firmware packets) before the
    // device stalls, and for how long.
    std::optional<std::uint64_t> stall_after = std::nullopt;
    std::chrono::milliseconds stall = std::chrono::milliseconds(30'000);
    // Bytes received from the host before the pseudo-terminal closes.
    std::optional<std::uint64_t> hangup_after = std::nullopt;
    std::uint64_t seed = 1;
    bool paced = true;  // 115200 baud wire time
    // What the calibration commands read: gyro, acc, joystick positions, versions.
    CalibrationReadings readings;
    // The versions read once an upgrade has completed (as a gimbal that took
    // the file's versions); none: the readings' versions stay.
    std::optional<GimbalVersions> versions_after_upgrade = std::nullopt;
};

class SimulatedGimbal {
  public:
    // Opens the pseudo-terminal (and makes `link_path` a symbolic link to it
    // when given) and starts moving bytes; null, with the reason, when the
    // system has no pseudo-terminal to give or the link cannot be made.
    static std::unique_ptr<SimulatedGimbal> Start(const SimulationOptions& options,
                                                  std::string* reason,
                                                  const std::string& link_path = {});
    // Stops the wire, closes the pseudo-terminal and removes the link.
    ~SimulatedGimbal();
    SimulatedGimbal(const SimulatedGimbal&) = delete;
    SimulatedGimbal& operator=(const SimulatedGimbal&) = delete;

    // The device path a port opens.
    const std::string& path() const;
    // The wire thread drives the device: reach it through WithDevice (or
    // after Stop), never directly while the wire runs.
    GimbalDevice& device();
    PtyGimbal& wire();
    void WithDevice(const std::function<void(GimbalDevice&)>& fn);
    // A copy of what board 1, 2 or 3 has stored so far.
    std::vector<std::uint8_t> StoredImage(int board);
    // Ends the wire early (the destructor does it too).
    void Stop();

    // One line per board with the bytes it stored, the device's counts and
    // the wire's byte counts.
    std::vector<std::string> Summary();

  private:
    struct Parts;
    explicit SimulatedGimbal(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace gimbal::sim
