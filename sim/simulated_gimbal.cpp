/*
 * Ties the device model to the pseudo-terminal wire and turns SimulationOptions into settings for
 * both. Start builds the two together in Parts, opens the wire and hands out an object only if
 * that worked. From then on the wire's thread and the caller share the device, so StoredImage and
 * Summary go through WithDevice and copy or format what they need before it returns. Stop, also
 * run by the destructor, ends the wire while the device is still alive.
 */
#include "sim/simulated_gimbal.h"

#include <cstdio>

#include "core/calibration/commands.h"
#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"

namespace gimbal::sim {
namespace {

// How much junk the noise option puts on the line: after half the frames, up to 8 bytes.
constexpr double kNoiseRate = 0.5;
constexpr int kNoiseMaxBytes = 8;

DeviceConfig DeviceConfigFor(const SimulationOptions& options) {
    DeviceConfig config;
    if (options.refuse != 0) config.start_reply = static_cast<std::uint8_t>(options.refuse);
    config.silent = options.silent;
    config.erase_fail_board = options.erase_fail_board;
    config.versions_after_upgrade = options.versions_after_upgrade;
    return config;
}

WireFaults WireFaultsFor(const SimulationOptions& options) {
    WireFaults faults;
    // Folds the 64-bit seed so that both halves count: 0x0000000200000001 becomes 1 ^ 2 = 3, and a
    // seed below 2^32 stays as it is.
    faults.seed = static_cast<std::uint32_t>(options.seed ^ (options.seed >> 32));
    faults.corrupt_rate = options.corrupt_rate;
    faults.drop_rate = options.drop_rate;
    faults.frame_corrupt_rate = options.corrupt_frame_rate;
    switch (options.fault_direction) {
        case SimulationOptions::Direction::both:
            faults.direction = FaultDirection::both;
            break;
        case SimulationOptions::Direction::to_host:
            faults.direction = FaultDirection::to_host;
            break;
        case SimulationOptions::Direction::to_device:
            faults.direction = FaultDirection::to_device;
            break;
    }
    if (options.noise) {
        faults.noise_rate = kNoiseRate;
        faults.noise_max_bytes = kNoiseMaxBytes;
    }
    // The stall length means something only with a byte count to trigger it, so without
    // stall_after both fields keep their defaults.
    if (options.stall_after) {
        faults.stall_after_bytes_from_host = *options.stall_after;
        faults.stall_for = std::chrono::duration_cast<Micros>(options.stall);
    }
    faults.hang_up_after_bytes_from_host = options.hangup_after;
    faults.pace = options.paced;
    return faults;
}

}  // namespace

struct SimulatedGimbal::Parts {
    explicit Parts(const SimulationOptions& options)
        : device(DeviceConfigFor(options)), wire(device, WireFaultsFor(options)) {
        device.calibration().readings = options.readings;
        // Calibration commands have their own set of unanswered codes, so a silent gimbal gets
        // every code of the command table put in it, besides config.silent.
        if (options.silent)
            for (const CalibrationCommand& command : CalibrationCommands())
                device.calibration().unanswered.insert(command.code);
    }
    // Must stay declared before the wire, which is constructed on it: members are built in this
    // order and destroyed in reverse, so the device outlives the wire.
    GimbalDevice device;
    PtyGimbal wire;
};

std::unique_ptr<SimulatedGimbal> SimulatedGimbal::Start(const SimulationOptions& options,
                                                        std::string* reason,
                                                        const std::string& link_path) {
    auto parts = std::make_unique<Parts>(options);
    if (!parts->wire.Start(link_path)) {
        if (reason != nullptr) *reason = parts->wire.error();
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<SimulatedGimbal>(new SimulatedGimbal(std::move(parts)));
}

SimulatedGimbal::SimulatedGimbal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SimulatedGimbal::~SimulatedGimbal() {
    Stop();
}

void SimulatedGimbal::Stop() {
    parts_->wire.Stop();
}

const std::string& SimulatedGimbal::path() const {
    return parts_->wire.device_path();
}

GimbalDevice& SimulatedGimbal::device() {
    return parts_->device;
}

PtyGimbal& SimulatedGimbal::wire() {
    return parts_->wire;
}

void SimulatedGimbal::WithDevice(const std::function<void(GimbalDevice&)>& fn) {
    // The endpoint passed in is ignored: fn wants the concrete GimbalDevice, and that is the
    // object in Parts the wire was built on.
    parts_->wire.WithDevice([&](DeviceEndpoint&) { fn(parts_->device); });
}

std::vector<std::uint8_t> SimulatedGimbal::StoredImage(int board) {
    std::vector<std::uint8_t> image;
    WithDevice([&](GimbalDevice& device) {
        const auto stored = device.StoredImage(board);
        // Copied inside the callback, because once it returns the wire thread may change what is
        // stored.
        image.assign(stored.begin(), stored.end());
    });
    return image;
}

std::vector<std::string> SimulatedGimbal::Summary() {
    std::vector<std::string> lines;
    char line[160];
    WithDevice([&](GimbalDevice& device) {
        for (int board = 3; board >= 1; --board) {
            const auto image = device.StoredImage(board);
            // The digest lets a script compare the image with the file it flashed.
            std::uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
            // Unsigned overflow wraps, which gives the product modulo 2^64 that the hash needs. A
            // board with nothing stored prints the start value, cbf29ce484222325.
            for (const std::uint8_t byte : image) digest = (digest ^ byte) * 0x100000001b3ull;
            std::snprintf(line, sizeof line, "ID%d: %zu bytes stored, FNV-1a %016llx", board,
                          image.size(), static_cast<unsigned long long>(digest));
            lines.emplace_back(line);
        }
        std::snprintf(line, sizeof line,
                      "device: %d start commands, %d packet requests (%d repeated), %d bad frames",
                      device.start_commands(), device.requests(), device.rerequests(),
                      device.bad_frames());
        lines.emplace_back(line);
    });
    // Read after the device's lines, so while the wire still runs these counts may include bytes
    // that arrived since.
    const WireCounters c = parts_->wire.counters();
    std::snprintf(
        line, sizeof line,
        "wire: %llu bytes from the host, %llu to it (%llu noise), %llu corrupted, "
        "%llu dropped%s",
        static_cast<unsigned long long>(c.from_host), static_cast<unsigned long long>(c.to_host),
        static_cast<unsigned long long>(c.noise), static_cast<unsigned long long>(c.corrupted),
        static_cast<unsigned long long>(c.dropped), parts_->wire.hung_up() ? ", hung up" : "");
    lines.emplace_back(line);
    return lines;
}

}  // namespace gimbal::sim
