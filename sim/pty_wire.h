#pragma once
// The simulated gimbal's cable: a pseudo-terminal whose slave side the host
// opens like any serial port, and a thread that carries bytes between its
// master side and a DeviceEndpoint at the 115200 baud line rate, with faults
// on demand.
//
// Threads: the wire thread is the only one that calls the device (Receive,
// Advance, NextWakeup and its sink); use WithDevice to reach the device from
// elsewhere. Every public member may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>

#include "core/link/frame_scanner.h"
#include "sim/device_endpoint.h"

namespace gimbal::sim {

enum class FaultDirection { both, to_host, to_device };

struct WireFaults {
    std::uint32_t seed = 1;
    // Where corrupt_rate and drop_rate apply.
    FaultDirection direction = FaultDirection::both;
    double corrupt_rate = 0.0;  // chance per byte of arriving with another value
    double drop_rate = 0.0;     // chance per byte of being lost
    // Chance per frame of exactly one byte behind its length field arriving
    // with another value: damage the frame's 8-bit sum always catches.
    double frame_corrupt_rate = 0.0;
    // Chance, after each frame to the host, of 1 .. noise_max_bytes random
    // bytes following it on the line before the next frame.
    double noise_rate = 0.0;
    int noise_max_bytes = 8;
    // A stall freezes the device for stall_for: it hears nothing (bytes from
    // the host are lost) and sends nothing (its queued output waits). It
    // starts at device time stall_at, or when frame number stall_after_frames
    // has gone to the host, or once that many bytes came from the host.
    std::optional<Micros> stall_at;
    std::optional<std::uint64_t> stall_after_frames;
    std::optional<std::uint64_t> stall_after_bytes_from_host;
    Micros stall_for{0};
    // A hang-up closes the master side, as a pulled cable does: at device
    // time hang_up_at, after that many frames or bytes to the host, or after
    // that many bytes from the host.
    std::optional<Micros> hang_up_at;
    std::optional<std::uint64_t> hang_up_after_frames;
    std::optional<std::uint64_t> hang_up_after_bytes_to_host;
    std::optional<std::uint64_t> hang_up_after_bytes_from_host;
    // 10 bits per byte at 115200 baud in both directions; off: as fast as
    // the pseudo-terminal goes.
    bool pace = true;
};

struct WireCounters {
    std::uint64_t from_host = 0;       // bytes the host wrote
    std::uint64_t to_device = 0;       // bytes handed to the device
    std::uint64_t from_device = 0;     // bytes the device sent
    std::uint64_t to_host = 0;         // bytes the host could read, noise included
    std::uint64_t frames_to_host = 0;  // device frames written whole
    std::uint64_t dropped = 0;         // lost to drop_rate or to a stall
    std::uint64_t corrupted = 0;
    std::uint64_t noise = 0;  // noise bytes among to_host
    // The line idle in both directions because the device waits for the
    // host: from a device frame handed over, with nothing more queued either
    // way, to the host's next byte. The device speaking first ends the wait
    // uncounted: the host owed no answer.
    Micros host_wait{0};
    // Device times of the host's first byte and of the last byte handed to it.
    std::optional<Micros> first_from_host;
    std::optional<Micros> last_to_host;
    // The wire's own clock: when the first and the last byte handed over in
    // each direction had crossed the line, whenever the wire thread got
    // round to handing them over. Line rate and stalls show here exactly.
    std::optional<Micros> first_due_to_host;
    std::optional<Micros> last_due_to_host;
    std::optional<Micros> first_due_to_device;
    std::optional<Micros> last_due_to_device;
};

// 10 bits at 115200 baud: 86.8 us.
inline constexpr std::chrono::nanoseconds kByteTime{10'000'000'000LL / 115200};

// When bytes finish crossing one direction of the line, 10 bits each at
// 115200 baud: a byte ready while the line is busy waits for the bytes
// before it. Times are nanoseconds on any clock the caller keeps.
class LinePacer {
  public:
    // The time a byte ready at `ready` (not before the previous one's)
    // has fully crossed the line.
    std::chrono::nanoseconds Next(std::chrono::nanoseconds ready);

  private:
    std::chrono::nanoseconds burst_start_{0};
    std::int64_t burst_bytes_ = 0;
};

class PtyGimbal {
  public:
    explicit PtyGimbal(DeviceEndpoint& device, WireFaults faults = {});
    ~PtyGimbal();
    PtyGimbal(const PtyGimbal&) = delete;
    PtyGimbal& operator=(const PtyGimbal&) = delete;

    // Creates the pseudo-terminal (raw from the start, so nothing is echoed),
    // makes `link_path` a symbolic link to it if given, and starts the wire.
    // False with error() set when that fails.
    bool Start(const std::string& link_path = {});
    // Ends the wire thread, closes the pseudo-terminal and removes the link.
    void Stop();
    // Pulls the cable now: the master side closes and the host sees a hang-up.
    void HangUp();
    // Runs `fn` with the wire kept off the device: to inspect or change it.
    void WithDevice(const std::function<void(DeviceEndpoint&)>& fn);

    // The slave side's path, for the host to open; empty before Start.
    const std::string& device_path() const { return device_path_; }
    const std::string& link_path() const { return link_path_; }
    const std::string& error() const { return error_; }
    bool hung_up() const;
    WireCounters counters() const;
    // Device time: microseconds since Start.
    Micros DeviceNow() const;

  private:
    using Nanos = std::chrono::nanoseconds;
    struct Timed {
        std::uint8_t byte;
        bool ends_frame;  // the last byte of a device frame
        Nanos due;        // when it has crossed the line
    };
    // Picks, for some frames of one direction, the one byte to damage.
    struct OneByteDamage {
        frame::FrameFollower follower;
        int target = -1;
        // True when `b`, the next byte of the stream, is the one to damage.
        bool Push(std::uint8_t b, double rate, std::mt19937& rng);
    };

    void Run();
    Nanos Now() const;
    void OnDeviceBytes(std::span<const std::uint8_t> bytes);
    void ReadHost(Nanos now);
    void DeliverDue(Nanos now);
    void WriteDue(Nanos now);
    void UpdateStall(Nanos now);
    bool HangUpDue(Nanos now) const;
    void LetHostDrain(std::unique_lock<std::mutex>& lock);
    void CloseLine();
    void Wake();
    bool Chance(std::mt19937& rng, double rate);
    bool AppliesTo(FaultDirection direction) const;

    DeviceEndpoint& device_;
    const WireFaults faults_;
    std::mt19937 rng_to_host_;
    std::mt19937 rng_to_device_;
    std::mt19937 rng_noise_;

    int master_fd_ = -1;
    int slave_fd_ = -1;  // kept open so the host may close and reopen without a hang-up
    int wake_fd_ = -1;
    std::string device_path_;
    std::string link_path_;
    std::string error_;
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;

    mutable std::mutex mutex_;  // the device, the queues and the counters
    std::condition_variable changed_;
    bool stop_ = false;
    bool hang_up_requested_ = false;
    bool hung_up_ = false;
    WireCounters counters_;
    std::deque<Timed> inbound_;   // read from the host, not yet at the device
    std::deque<Timed> outbound_;  // from the device, not yet written to the host
    LinePacer in_pacer_;
    LinePacer out_pacer_;
    frame::FrameFollower tracker_;  // where the device's frames end
    OneByteDamage damage_to_host_;
    OneByteDamage damage_to_device_;
    bool write_blocked_ = false;  // the host's side is full: wait for POLLOUT
    std::optional<Nanos> stall_start_;
    std::optional<Nanos> awaiting_host_since_;
    bool stall_done_ = false;
};

}  // namespace gimbal::sim
