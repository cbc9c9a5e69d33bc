// The simulated gimbal's cable: line-rate pacing and stalls (checked on the
// wire's own clock, when each byte is due, so a late wire thread changes
// nothing), faults on the line, hang-ups, and the link path.
#include "sim/pty_wire.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/link/frame.h"
#include "tests/support/bytes.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using sim::Micros;
using sim::PtyGimbal;
using sim::WireFaults;
using Bytes = testing::ByteString;
using testing::Cat;
using Clock = std::chrono::steady_clock;

constexpr auto kSafety = 10s;  // only so a broken wire fails instead of hanging

// `n` byte times at 115200 baud, 10 bits each.
constexpr std::chrono::nanoseconds ByteTimes(std::int64_t n) {
    return std::chrono::nanoseconds(n * 10'000'000'000LL / 115200);
}

// The span between two due times the wire reports, each truncated to whole
// microseconds, is at least `least` less one microsecond.
::testing::AssertionResult SpanAtLeast(std::optional<Micros> from, std::optional<Micros> to,
                                       std::chrono::nanoseconds least) {
    if (!from || !to) return ::testing::AssertionFailure() << "no due time reported";
    if (*to - *from + Micros(1) >= least) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (*to - *from).count() << " us, less than "
           << std::chrono::duration_cast<Micros>(least).count() << " us";
}

// ------------------------------------------------------------------ pacing

TEST(LinePacer, BytesCrossAtTenBitsEachAndQueueBehindEachOther) {
    using std::chrono::nanoseconds;
    const auto byte = [](std::int64_t n) { return nanoseconds(n * 10'000'000'000LL / 115200); };
    sim::LinePacer pacer;
    // A burst ready at once: the k-th byte is across after k byte times.
    EXPECT_EQ(pacer.Next(nanoseconds(1000)), nanoseconds(1000) + byte(1));
    EXPECT_EQ(pacer.Next(nanoseconds(1000)), nanoseconds(1000) + byte(2));
    // Ready while the line is still busy: it waits its turn.
    EXPECT_EQ(pacer.Next(nanoseconds(1000) + byte(1)), nanoseconds(1000) + byte(3));
    // After the line fell idle, a byte starts when it is ready.
    const nanoseconds later = nanoseconds(1000) + byte(10);
    EXPECT_EQ(pacer.Next(later), later + byte(1));
    // 1067 bytes, the largest frame, take 92.6 ms, without drift.
    sim::LinePacer frame;
    nanoseconds last{};
    for (int i = 0; i < 1067; ++i) last = frame.Next(nanoseconds(0));
    EXPECT_EQ(last, byte(1067));
    EXPECT_EQ(std::chrono::duration_cast<Micros>(last), Micros(92621));
}

// --------------------------------------------------------------- endpoints

// Records what reaches the device and sends what a test queues.
class ScriptedDevice : public sim::DeviceEndpoint {
  public:
    void SetSink(Sink sink) override { sink_ = std::move(sink); }
    void Receive(std::span<const std::uint8_t> bytes, Micros now) override {
        received.insert(received.end(), bytes.begin(), bytes.end());
        if (first_byte_at == Micros::max()) first_byte_at = now;
        last_byte_at = now;
    }
    void Advance(Micros now) override {
        while (!script.empty() && script.front().first <= now) {
            if (sink_) sink_(script.front().second);
            script.pop_front();
        }
    }
    Micros NextWakeup() const override {
        return script.empty() ? Micros::max() : script.front().first;
    }

    std::deque<std::pair<Micros, Bytes>> script;  // device time, bytes
    Bytes received;
    Micros first_byte_at = Micros::max();
    Micros last_byte_at{0};

  private:
    Sink sink_;
};

// The host's end: the slave side opened raw, as the serial code opens it.
class Host {
  public:
    explicit Host(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~Host() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void Write(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 1000) <= 0) return;
            }
        }
    }
    // Reads until `count` bytes came, the line hung up, or the safety ran out.
    Bytes Read(std::size_t count) {
        Bytes got;
        const auto end = Clock::now() + kSafety;
        while (got.size() < count && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                got.insert(got.end(), buf, buf + n);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                hung_up = true;
                break;
            } else if (p.revents & POLLHUP) {
                hung_up = true;
                break;
            }
        }
        return got;
    }
    // True when the line reports a hang-up within the safety time.
    bool WaitHangUp() {
        Read(SIZE_MAX);
        return hung_up;
    }

    bool hung_up = false;

  private:
    int fd_ = -1;
};

// Waits (without spinning) until `done` holds or the safety runs out.
template <typename Pred>
bool Eventually(Pred done) {
    const auto end = Clock::now() + kSafety;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

Bytes Frame(int size) {
    Bytes payload(static_cast<std::size_t>(size - 6));
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37);
    payload[0] = 3;
    payload[1] = 0xE3;
    return frame::Encode(payload);
}

// ------------------------------------------------------------------- tests

TEST(PtyGimbal, PacesBothDirectionsAtTheLineRate) {
    ScriptedDevice device;
    const Bytes big = Frame(1067);
    device.script.push_back({Micros(0), big});
    PtyGimbal wire(device);
    ASSERT_TRUE(wire.Start()) << wire.error();
    Host host(wire.device_path());
    ASSERT_TRUE(host.ok());

    // Device to host, queued at once: its last byte crosses 1066 byte times
    // after its first, and none is handed over before it has crossed.
    const Bytes got = host.Read(big.size());
    EXPECT_EQ(got, big);
    const auto out = wire.counters();
    EXPECT_TRUE(SpanAtLeast(out.first_due_to_host, out.last_due_to_host, ByteTimes(1066)));
    EXPECT_FALSE(SpanAtLeast(out.first_due_to_host, out.last_due_to_host, ByteTimes(1067)))
        << "a frame queued at once goes at the line rate, no slower";
    ASSERT_TRUE(out.last_to_host && out.last_due_to_host);
    EXPECT_GE(*out.last_to_host, *out.last_due_to_host);

    // Host to device: at least the line's time between the first byte and the
    // last (more when the host's bytes reach the wire in pieces).
    host.Write(big);
    ASSERT_TRUE(Eventually([&] {
        bool whole = false;
        wire.WithDevice(
            [&](sim::DeviceEndpoint&) { whole = device.received.size() == big.size(); });
        return whole;
    }));
    const auto c = wire.counters();
    EXPECT_TRUE(SpanAtLeast(c.first_due_to_device, c.last_due_to_device, ByteTimes(1066)));
    wire.WithDevice([&](sim::DeviceEndpoint&) {
        EXPECT_EQ(device.received, big);
        // The device hears each batch at its last byte's due time.
        ASSERT_TRUE(c.first_due_to_device && c.last_due_to_device);
        EXPECT_GE(device.first_byte_at, *c.first_due_to_device);
        EXPECT_EQ(device.last_byte_at, *c.last_due_to_device);
    });
    EXPECT_EQ(c.from_host, big.size());
    EXPECT_EQ(c.to_host, big.size());
    EXPECT_EQ(c.frames_to_host, 1u);
}

// Starts a wire with `faults` (unpaced) whose device sends `frames` at once,
// and reads everything that reaches the host.
struct FaultRun {
    Bytes got;
    sim::WireCounters counters;
    Bytes device_received;
};

FaultRun RunFaults(WireFaults faults, const std::vector<Bytes>& frames,
                   const Bytes& host_sends = {}) {
    faults.pace = false;
    ScriptedDevice device;
    std::size_t total = 0;
    for (const Bytes& f : frames) {
        device.script.push_back({Micros(0), f});
        total += f.size();
    }
    PtyGimbal wire(device, faults);
    FaultRun run;
    if (!wire.Start()) {
        ADD_FAILURE() << wire.error();
        return run;
    }
    Host host(wire.device_path());
    host.Write(host_sends);
    // Every byte of the device is accounted for once it is written or lost.
    EXPECT_TRUE(Eventually([&] {
        const auto c = wire.counters();
        return c.from_device == total && c.from_host == host_sends.size() &&
               c.to_host + c.dropped == c.from_device + c.noise + (c.from_host - c.to_device);
    }));
    run.counters = wire.counters();
    run.got = host.Read(run.counters.to_host);
    wire.WithDevice([&](sim::DeviceEndpoint&) { run.device_received = device.received; });
    return run;
}

TEST(PtyGimbal, FaultsKeepTheirDirectionAndRepeatWithTheSeed) {
    const Bytes frame = Frame(200);
    const Bytes command = frame::Encode({0x03, 0x34});

    // Every byte towards the host changed; the other direction untouched.
    WireFaults corrupt;
    corrupt.corrupt_rate = 1.0;
    corrupt.direction = sim::FaultDirection::to_host;
    FaultRun run = RunFaults(corrupt, {frame}, command);
    ASSERT_EQ(run.got.size(), frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) EXPECT_NE(run.got[i], frame[i]) << i;
    EXPECT_EQ(run.counters.corrupted, frame.size());
    EXPECT_EQ(run.device_received, command);

    // The other way round.
    corrupt.direction = sim::FaultDirection::to_device;
    run = RunFaults(corrupt, {frame}, command);
    EXPECT_EQ(run.got, frame);
    ASSERT_EQ(run.device_received.size(), command.size());
    EXPECT_NE(run.device_received, command);

    // One damaged byte per frame, behind the length, in either direction.
    const Bytes small = Frame(12);
    WireFaults damage;
    damage.frame_corrupt_rate = 1.0;
    run = RunFaults(damage, {frame, small, frame}, Cat({command, small, command}));
    const Bytes sent_to_host = Cat({frame, small, frame});
    const Bytes sent_to_device = Cat({command, small, command});
    auto damaged_bytes = [](const Bytes& got, const Bytes& sent, std::vector<std::size_t> frames) {
        std::vector<int> per_frame;
        std::size_t at = 0;
        for (std::size_t len : frames) {
            int changed = 0;
            for (std::size_t i = 0; i < len; ++i) {
                if (got[at + i] == sent[at + i]) continue;
                ++changed;
                EXPECT_GE(i, 4u) << "header and length stay whole";
            }
            per_frame.push_back(changed);
            at += len;
        }
        return per_frame;
    };
    ASSERT_EQ(run.got.size(), sent_to_host.size());
    EXPECT_EQ(damaged_bytes(run.got, sent_to_host, {200, 12, 200}), (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(run.device_received.size(), sent_to_device.size());
    EXPECT_EQ(damaged_bytes(run.device_received, sent_to_device, {8, 12, 8}),
              (std::vector<int>{1, 1, 1}));

    // Drops: the same seed loses the same bytes, another seed others.
    WireFaults drop;
    drop.drop_rate = 0.1;
    drop.seed = 5;
    const FaultRun a = RunFaults(drop, {frame, frame});
    const FaultRun b = RunFaults(drop, {frame, frame});
    drop.seed = 6;
    const FaultRun c = RunFaults(drop, {frame, frame});
    EXPECT_EQ(a.got, b.got);
    EXPECT_NE(a.got, c.got);
    EXPECT_LT(a.got.size(), 2 * frame.size());
    EXPECT_EQ(a.got.size() + a.counters.dropped, 2 * frame.size());

    // Noise comes between frames, never inside one.
    WireFaults noise;
    noise.noise_rate = 1.0;
    noise.noise_max_bytes = 4;
    run = RunFaults(noise, {frame, frame});
    const std::size_t junk = run.counters.noise;
    ASSERT_GE(junk, 2u);
    ASSERT_EQ(run.got.size(), 2 * frame.size() + junk);
    EXPECT_EQ(Bytes(run.got.begin(), run.got.begin() + 200), frame);
    // The second frame starts behind the first one's noise.
    const auto second =
        std::search(run.got.begin() + 200, run.got.end(), frame.begin(), frame.end());
    ASSERT_NE(second, run.got.end());
    const std::size_t first_noise = static_cast<std::size_t>(second - run.got.begin()) - 200;
    EXPECT_GE(first_noise, 1u);
    EXPECT_LE(first_noise, 4u);
}

TEST(PtyGimbal, StallHoldsTheDeviceAndLosesWhatTheHostSends) {
    ScriptedDevice device;
    const Bytes first = Frame(20);
    const Bytes second = Frame(30);
    device.script.push_back({Micros(0), first});
    device.script.push_back({Micros(1000), second});
    WireFaults faults;
    faults.stall_after_frames = 1;
    faults.stall_for = 300ms;
    PtyGimbal wire(device, faults);
    ASSERT_TRUE(wire.Start());
    Host host(wire.device_path());

    EXPECT_EQ(host.Read(first.size()), first);
    const auto first_done = wire.counters().last_due_to_host;
    host.Write(frame::Encode({0x03, 0x34}));  // spoken into the stall
    EXPECT_EQ(host.Read(second.size()), second);
    const auto c = wire.counters();
    // On the wire's clock, the second frame (queued before the stall) goes
    // only once the stall is over, at the line rate from there.
    EXPECT_TRUE(SpanAtLeast(first_done, c.last_due_to_host, 300ms + ByteTimes(30)));
    EXPECT_EQ(c.dropped, 8u);
    EXPECT_EQ(c.to_device, 0u);
}

TEST(PtyGimbal, FaultsCountedInTheHostsBytes) {
    const Bytes packet = Frame(100);
    {
        SCOPED_TRACE("stall");
        ScriptedDevice device;
        WireFaults faults;
        faults.pace = false;
        faults.stall_after_bytes_from_host = 40;
        faults.stall_for = 10s;
        PtyGimbal wire(device, faults);
        ASSERT_TRUE(wire.Start());
        Host host(wire.device_path());
        host.Write(packet);
        ASSERT_TRUE(Eventually([&] { return wire.counters().from_host == packet.size(); }));
        const auto c = wire.counters();
        EXPECT_EQ(c.dropped, 60u);  // the device heard 40 bytes, then nothing
    }
    {
        SCOPED_TRACE("hang-up");
        ScriptedDevice device;
        WireFaults faults;
        faults.hang_up_after_bytes_from_host = 50;
        PtyGimbal wire(device, faults);
        ASSERT_TRUE(wire.Start());
        Host host(wire.device_path());
        host.Write(packet);
        EXPECT_TRUE(host.WaitHangUp());
        EXPECT_TRUE(wire.hung_up());
        EXPECT_EQ(wire.counters().from_host, 50u);
    }
}

TEST(PtyGimbal, HangUpClosesTheLine) {
    const Bytes frame = Frame(200);
    struct Case {
        const char* what;
        WireFaults faults;
        std::size_t bytes_before;  // what the host gets first
    };
    WireFaults after_bytes;
    after_bytes.hang_up_after_bytes_to_host = 120;
    WireFaults after_frames;
    after_frames.hang_up_after_frames = 1;
    const Case kCases[] = {
        {"after bytes", after_bytes, 120},
        {"after frames", after_frames, 200},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScriptedDevice device;
        device.script.push_back({Micros(0), frame});
        device.script.push_back({Micros(0), frame});
        PtyGimbal wire(device, c.faults);
        ASSERT_TRUE(wire.Start());
        Host host(wire.device_path());
        EXPECT_EQ(host.Read(c.bytes_before).size(), c.bytes_before);
        EXPECT_TRUE(host.WaitHangUp());
        EXPECT_TRUE(Eventually([&] { return wire.hung_up(); }));
        EXPECT_EQ(wire.counters().to_host, c.bytes_before);
    }
    {
        // At a time: the host gets what crossed the line by then, on the
        // wire's clock (the device speaks when the wire thread first runs,
        // which a loaded machine may delay).
        SCOPED_TRACE("at a time");
        constexpr Micros kAt{50'000};
        WireFaults at_time;
        at_time.hang_up_at = kAt;
        ScriptedDevice device;
        device.script.push_back({Micros(0), frame});
        device.script.push_back({Micros(0), frame});
        PtyGimbal wire(device, at_time);
        ASSERT_TRUE(wire.Start());
        Host host(wire.device_path());
        const std::size_t got = host.Read(2 * frame.size()).size();
        EXPECT_TRUE(host.WaitHangUp());
        EXPECT_TRUE(Eventually([&] { return wire.hung_up(); }));
        const auto c = wire.counters();
        EXPECT_EQ(got, c.to_host);
        std::int64_t carried = 0;  // queued at once, the bytes cross one byte time apart
        if (c.first_due_to_host) {
            EXPECT_LE(*c.last_due_to_host, kAt);
            carried = std::min<std::int64_t>(std::ssize(frame) * 2,
                                             (kAt - *c.first_due_to_host) / ByteTimes(1) + 1);
        }
        EXPECT_NEAR(static_cast<double>(c.to_host), static_cast<double>(carried), 1.0);
    }

    // Pulled by hand.
    ScriptedDevice device;
    PtyGimbal wire(device);
    ASSERT_TRUE(wire.Start());
    Host host(wire.device_path());
    wire.HangUp();
    EXPECT_TRUE(wire.hung_up());
    EXPECT_TRUE(host.WaitHangUp());
}

TEST(PtyGimbal, LinkPointsAtTheDeviceWhileItRuns) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "pty_link_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path link = dir / "gimbal";
    fs::create_symlink("/nonexistent/old", link);  // a stale link from an earlier run

    ScriptedDevice device;
    {
        PtyGimbal wire(device);
        ASSERT_TRUE(wire.Start(link.string())) << wire.error();
        EXPECT_EQ(fs::read_symlink(link).string(), wire.device_path());
        wire.Stop();
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    }

    // Anything but a link is left alone.
    { std::ofstream(link) << "keep"; }
    PtyGimbal wire(device);
    EXPECT_FALSE(wire.Start(link.string()));
    EXPECT_NE(wire.error().find(link.string()), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(link));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gimbal
