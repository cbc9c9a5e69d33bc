/*
 * Runs a gimbal inside the process behind a wire with a device path, with faults chosen on the
 * command line. AddFaultOptions registers handlers that check each value and store it in a
 * SimulationOptions. Start turns those options into a device and a wire, then starts the wire.
 * StoredImage and Summary reach the device through WithDevice, which goes by way of the wire, and
 * the destructor stops the wire.
 */
#include "apps/gimbalctl/simulated_gimbal.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "apps/gimbalctl/session.h"
#include "core/calibration/commands.h"
#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"

namespace gimbalctl {
namespace {

// How much junk --noise puts on the line: after half the frames, up to 8 bytes.
constexpr double kNoiseRate = 0.5;
constexpr int kNoiseMaxBytes = 8;

// Returns the message for the user, or nullopt once the value is stored. As in SetRate and
// SetInt16s, a refused value leaves the target as it was.
std::optional<std::string> SetCount(const std::string& value, std::optional<std::uint64_t>& out) {
    const auto n = ParseInteger(value, 0, 1'000'000'000'000LL);
    if (!n) return "expected a byte count, not '" + value + "'";
    out = static_cast<std::uint64_t>(*n);
    return std::nullopt;
}

std::optional<std::string> SetRate(const std::string& value, double& out) {
    const auto rate = ParseRate(value);
    if (!rate) return "expected a rate from 0 to 1 (0.001 or 1/1000), not '" + value + "'";
    out = *rate;
    return std::nullopt;
}

// Comma-separated signed 16-bit values, exactly as many as `out` holds.
std::optional<std::string> SetInt16s(const std::string& value,
                                     std::initializer_list<std::int16_t*> out) {
    std::vector<std::int16_t> values;
    std::string_view rest = value;
    bool valid = true;
    while (valid) {
        const std::size_t comma = rest.find(',');
        // Without a further comma substr takes all that is left, so the last number needs no
        // special case. An empty piece, as in 1,,2 or after a trailing comma, is refused by
        // ParseInteger.
        const auto n = ParseInteger(rest.substr(0, comma), -32768, 32767);
        valid = n.has_value();
        if (valid) values.push_back(static_cast<std::int16_t>(*n));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The count is checked before anything is written, so 1,2 given for three targets changes none
    // of them.
    if (!valid || values.size() != out.size())
        return "expected " + std::to_string(out.size()) +
               " whole numbers from -32768 to 32767 separated by commas, not '" + value + "'";
    std::size_t i = 0;
    for (std::int16_t* target : out) *target = values[i++];
    return std::nullopt;
}

// "HW,FW", each a whole part and three digits of thousandths, both 0..255 (1.005).
std::optional<std::string> SetVersions(const std::string& value, std::uint8_t (&hw)[2],
                                       std::uint8_t (&fw)[2]) {
    // The part after the dot must be three characters long and fit a byte. 1.005 is stored as 1
    // and 5; 1.5 is refused for its length and 1.300 because 300 is above 255.
    const auto parse = [](std::string_view text, std::uint8_t(&out)[2]) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos || text.size() - dot - 1 != 3) return false;
        const auto whole = ParseInteger(text.substr(0, dot), 0, 255);
        const auto thousandths = ParseInteger(text.substr(dot + 1), 0, 255);
        if (!whole || !thousandths) return false;
        out[0] = static_cast<std::uint8_t>(*whole);
        out[1] = static_cast<std::uint8_t>(*thousandths);
        return true;
    };
    // Only the first comma splits. A third version therefore lands in the firmware text and fails
    // there: 2.020,3.030 has nine characters after its first dot, not three.
    const std::size_t comma = value.find(',');
    const std::string_view text = value;
    if (comma == std::string::npos || !parse(text.substr(0, comma), hw) ||
        !parse(text.substr(comma + 1), fw))
        return "expected HW,FW versions such as 1.005,2.020 (0.000 to 255.255), not '" + value +
               "'";
    return std::nullopt;
}

gimbal::sim::DeviceConfig DeviceConfigFor(const SimulationOptions& options) {
    gimbal::sim::DeviceConfig config;
    // Zero stands for no refusal asked for; the config then keeps its own start reply.
    if (options.refuse != 0) config.start_reply = static_cast<std::uint8_t>(options.refuse);
    config.silent = options.silent;
    config.erase_fail_board = options.erase_fail_board;
    return config;
}

gimbal::sim::WireFaults WireFaultsFor(const SimulationOptions& options) {
    gimbal::sim::WireFaults faults;
    // Folds the 64-bit seed into 32 bits so that the upper half still counts. A seed from --seed
    // is below 2^32, so its upper half is zero and it passes through unchanged.
    faults.seed = static_cast<std::uint32_t>(options.seed ^ (options.seed >> 32));
    faults.corrupt_rate = options.corrupt_rate;
    faults.drop_rate = options.drop_rate;
    faults.frame_corrupt_rate = options.corrupt_frame_rate;
    // Mapped case by case, so the two enums need not share their numeric values.
    switch (options.fault_direction) {
        case SimulationOptions::Direction::both:
            faults.direction = gimbal::sim::FaultDirection::both;
            break;
        case SimulationOptions::Direction::to_host:
            faults.direction = gimbal::sim::FaultDirection::to_host;
            break;
        case SimulationOptions::Direction::to_device:
            faults.direction = gimbal::sim::FaultDirection::to_device;
            break;
    }
    // Without --noise both fields keep the wire's own defaults.
    if (options.noise) {
        faults.noise_rate = kNoiseRate;
        faults.noise_max_bytes = kNoiseMaxBytes;
    }
    // Tests whether a count was given, not its value, so --stall-after 0 still asks for a stall.
    // The length from --stall-ms is passed on only here and has no effect by itself.
    if (options.stall_after) {
        faults.stall_after_bytes_from_host = *options.stall_after;
        faults.stall_for = std::chrono::duration_cast<gimbal::sim::Micros>(options.stall);
    }
    faults.hang_up_after_bytes_from_host = options.hangup_after;
    faults.pace = options.paced;
    return faults;
}

}  // namespace

// The handlers hold references into options, so it must stay alive and in place for as long as the
// parser may call them. A value handler returns the message for a refused value and nullopt for an
// accepted one.
void AddFaultOptions(OptionParser& parser, SimulationOptions& options) {
    parser.AddValue("--refuse", [&options](const std::string& value) -> std::optional<std::string> {
        const auto n = ParseInteger(value, 1, 2);
        if (!n) return "expected 1 or 2, not '" + value + "'";
        options.refuse = static_cast<int>(*n);
        return std::nullopt;
    });
    parser.AddFlag("--silent", [&options] { options.silent = true; });
    parser.AddValue("--erase-fail",
                    [&options](const std::string& value) -> std::optional<std::string> {
                        const auto n = ParseInteger(value, 1, 3);
                        if (!n) return "expected board 1, 2 or 3, not '" + value + "'";
                        options.erase_fail_board = static_cast<int>(*n);
                        return std::nullopt;
                    });
    parser.AddValue("--corrupt", [&options](const std::string& value) {
        return SetRate(value, options.corrupt_rate);
    });
    parser.AddValue("--corrupt-frames", [&options](const std::string& value) {
        return SetRate(value, options.corrupt_frame_rate);
    });
    parser.AddValue("--drop", [&options](const std::string& value) {
        return SetRate(value, options.drop_rate);
    });
    parser.AddFlag("--noise", [&options] { options.noise = true; });
    parser.AddValue("--stall-after", [&options](const std::string& value) {
        return SetCount(value, options.stall_after);
    });
    parser.AddValue("--stall-ms",
                    [&options](const std::string& value) -> std::optional<std::string> {
                        const auto ms = ParseInteger(value, 0, 3'600'000);
                        if (!ms)
                            return "expected milliseconds from 0 to 3600000, not '" + value + "'";
                        options.stall = std::chrono::milliseconds(*ms);
                        return std::nullopt;
                    });
    parser.AddValue("--hangup-after", [&options](const std::string& value) {
        return SetCount(value, options.hangup_after);
    });
    parser.AddValue("--seed", [&options](const std::string& value) -> std::optional<std::string> {
        const auto n = ParseInteger(value, 0, 4'294'967'295LL);
        if (!n) return "expected a whole number from 0 to 4294967295, not '" + value + "'";
        options.seed = static_cast<std::uint64_t>(*n);
        return std::nullopt;
    });
    parser.AddFlag("--no-pace", [&options] { options.paced = false; });

    // Capturing r by reference binds the handlers to the readings inside options, not to this
    // local name, so they stay valid after this function returns.
    gimbal::sim::CalibrationReadings& r = options.readings;
    parser.AddValue("--gyro", [&r](const std::string& value) {
        return SetInt16s(value, {&r.gyro[0], &r.gyro[1], &r.gyro[2]});
    });
    parser.AddValue("--acc", [&r](const std::string& value) {
        return SetInt16s(value, {&r.acc[0], &r.acc[1], &r.acc[2]});
    });
    // Six values are expected, in the order of the targets: 10,20,30,40,50,60 sets the two middle
    // readings to 10 and 20, then up to 30, down to 40, left to 50 and right to 60.
    parser.AddValue("--joystick", [&r](const std::string& value) {
        return SetInt16s(value, {&r.joystick_middle[0], &r.joystick_middle[1], &r.joystick_up,
                                 &r.joystick_down, &r.joystick_left, &r.joystick_right});
    });
    parser.AddValue("--versions", [&r](const std::string& value) {
        return SetVersions(value, r.hardware_version, r.firmware_version);
    });
}

// Keeps the device and its wire together. Members are built in the order they are declared and the
// wire is built on the device, so device must stay first; it is then also destroyed last.
struct SimulatedGimbal::Parts {
    explicit Parts(const SimulationOptions& options)
        : device(DeviceConfigFor(options)), wire(device, WireFaultsFor(options)) {
        // Set before Start starts the wire, so the chosen readings are in place when the first
        // command can arrive.
        device.calibration().readings = options.readings;
        // --silent acts in two places: DeviceConfigFor sets it in the config, and here the code of
        // each calibration command joins the set that gets no answer.
        if (options.silent)
            for (const gimbal::CalibrationCommand& command : gimbal::CalibrationCommands())
                device.calibration().unanswered.insert(command.code);
    }
    gimbal::sim::GimbalDevice device;
    gimbal::sim::PtyGimbal wire;
};

std::unique_ptr<SimulatedGimbal> SimulatedGimbal::Start(const SimulationOptions& options,
                                                        std::string* reason,
                                                        const std::string& link_path) {
    // Parts lives on the heap, so the device and the running wire keep their addresses when
    // ownership passes to the SimulatedGimbal.
    auto parts = std::make_unique<Parts>(options);
    if (!parts->wire.Start(link_path)) {
        // The text is copied while parts still exists, as returning null destroys the wire that
        // reports it. A caller that does not want the reason may pass null.
        if (reason != nullptr) *reason = parts->wire.error();
        return nullptr;
    }
    return std::unique_ptr<SimulatedGimbal>(new SimulatedGimbal(std::move(parts)));
}

SimulatedGimbal::SimulatedGimbal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SimulatedGimbal::~SimulatedGimbal() {
    // Runs even after an explicit Stop, in which case the wire is told to stop a second time.
    Stop();
}

void SimulatedGimbal::Stop() {
    parts_->wire.Stop();
}

const std::string& SimulatedGimbal::path() const {
    return parts_->wire.device_path();
}

gimbal::sim::GimbalDevice& SimulatedGimbal::device() {
    // Gives direct access that does not go through the wire, unlike WithDevice.
    return parts_->device;
}

gimbal::sim::PtyGimbal& SimulatedGimbal::wire() {
    return parts_->wire;
}

void SimulatedGimbal::WithDevice(const std::function<void(gimbal::sim::GimbalDevice&)>& fn) {
    // The wire hands over a DeviceEndpoint, which is ignored: fn gets the GimbalDevice held in
    // Parts, because callers need its wider interface, such as StoredImage.
    parts_->wire.WithDevice([&](gimbal::sim::DeviceEndpoint&) { fn(parts_->device); });
}

std::vector<std::uint8_t> SimulatedGimbal::StoredImage(int board) {
    std::vector<std::uint8_t> image;
    WithDevice([&](gimbal::sim::GimbalDevice& device) {
        const auto stored = device.StoredImage(board);
        // Copied inside the callback, so the vector returned does not depend on the device
        // afterwards.
        image.assign(stored.begin(), stored.end());
    });
    return image;
}

std::vector<std::string> SimulatedGimbal::Summary() {
    std::vector<std::string> lines;
    // One buffer serves all the lines: snprintf cuts a longer text off at its size, and each line
    // is copied into the vector before the next overwrites it.
    char line[160];
    WithDevice([&](gimbal::sim::GimbalDevice& device) {
        // Each board gets a line even with nothing stored. An empty image shows 0 bytes and the
        // untouched starting value, cbf29ce484222325.
        for (int board = 3; board >= 1; --board) {
            const auto image = device.StoredImage(board);
            // The digest lets a script compare the image with the file it flashed.
            std::uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
            // The xor has to come before the multiplication: the other order is FNV-1 and gives
            // other digests. The product wraps at 64 bits, as the hash requires, which is well
            // defined for an unsigned type.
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
    // Fetched after the device callback has ended, so with traffic still running these counts may
    // be newer than the device's line above. One copy supplies all the byte counts of the line.
    const gimbal::sim::WireCounters c = parts_->wire.counters();
    // The casts make the arguments match %llu on platforms where the 64-bit type is not unsigned
    // long long.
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

}  // namespace gimbalctl
