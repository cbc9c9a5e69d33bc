#include "sim/pty_wire.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace gimbal::sim {
namespace {

using Nanos = std::chrono::nanoseconds;

// Bytes read from the host but not yet across the line; beyond this the wire
// stops reading and the host's write waits, as a driver's full queue makes it.
constexpr std::size_t kInboundWindow = 4096;
// Paced bytes are moved in batches of about this much line time, as a USB
// serial adapter hands them over; one wake-up per byte would cost for nothing.
constexpr Nanos kBatch = std::chrono::milliseconds(1);
// How long a hang-up waits for the host to read what was sent before it.
constexpr Nanos kHangUpDrain = std::chrono::milliseconds(250);

std::string OsText(const char* what, int err) {
    return std::string(what) + ": " + std::generic_category().message(err);
}

Nanos ByteTimes(std::int64_t count) {
    return Nanos(count * 10'000'000'000LL / 115200);
}

// When the queue's next batch is due: the first byte's time, or up to kBatch
// later while more bytes follow within it.
Nanos BatchDue(const auto& queue, Nanos now) {
    const Nanos first = queue.front().due;
    const Nanos last = queue.back().due;
    return std::min(std::max(first, now + kBatch), std::max(first, last));
}

}  // namespace

Nanos LinePacer::Next(Nanos ready) {
    if (ready > burst_start_ + ByteTimes(burst_bytes_)) {
        burst_start_ = ready;
        burst_bytes_ = 0;
    }
    ++burst_bytes_;
    return burst_start_ + ByteTimes(burst_bytes_);
}

bool PtyGimbal::OneByteDamage::Push(std::uint8_t b, double rate, std::mt19937& rng) {
    const frame::FrameFollower::Position at = follower.Push(b);
    if (at.size == 0) return false;
    // The length just became known: maybe pick one of the bytes behind it
    // (payload, checksum or trailer).
    if (at.index == 3) {
        target = -1;
        if (rate > 0.0 && static_cast<double>(rng()) / 4294967296.0 < rate)
            target = 4 + static_cast<int>(rng() % static_cast<unsigned>(at.size - 4));
        return false;
    }
    return at.index == target;
}

PtyGimbal::PtyGimbal(DeviceEndpoint& device, WireFaults faults) : device_(device), faults_(faults) {
    // One generator per stream, so a stream's faults depend only on its own
    // bytes and not on how the two directions interleave in time.
    std::seed_seq host{faults_.seed, 1u}, dev{faults_.seed, 2u}, noise{faults_.seed, 3u};
    rng_to_host_.seed(host);
    rng_to_device_.seed(dev);
    rng_noise_.seed(noise);
}

PtyGimbal::~PtyGimbal() {
    Stop();
}

bool PtyGimbal::Start(const std::string& link_path) {
    if (thread_.joinable() || master_fd_ >= 0) {
        error_ = "the simulated gimbal is already running";
        return false;
    }
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        error_ = OsText("openpty", errno);
        return false;
    }
    char name[PATH_MAX];
    if (ttyname_r(slave, name, sizeof name) != 0) {
        error_ = OsText("ttyname", errno);
        ::close(master);
        ::close(slave);
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        error_ = OsText("eventfd", errno);
        ::close(master);
        ::close(slave);
        return false;
    }
    if (!link_path.empty()) {
        struct stat st {};
        // Replace a stale link from an earlier run, never anything else.
        if (lstat(link_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link_path.c_str());
        if (symlink(name, link_path.c_str()) != 0) {
            error_ = OsText(link_path.c_str(), errno);
            ::close(master);
            ::close(slave);
            ::close(wake);
            return false;
        }
        link_path_ = link_path;
    }
    device_path_ = name;
    master_fd_ = master;
    slave_fd_ = slave;
    wake_fd_ = wake;
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        hang_up_requested_ = false;
        hung_up_ = false;
        counters_ = {};
        awaiting_host_since_.reset();
        inbound_.clear();
        outbound_.clear();
        in_pacer_ = {};
        out_pacer_ = {};
        tracker_ = {};
        damage_to_host_ = {};
        damage_to_device_ = {};
        write_blocked_ = false;
        stall_start_.reset();
        stall_done_ = false;
        start_ = std::chrono::steady_clock::now();
        device_.SetSink([this](std::span<const std::uint8_t> bytes) { OnDeviceBytes(bytes); });
    }
    try {
        thread_ = std::thread(&PtyGimbal::Run, this);
    } catch (const std::system_error& e) {
        error_ = e.what();
        Stop();
        return false;
    }
    return true;
}

void PtyGimbal::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(mutex_);
        CloseLine();
        device_.SetSink({});
    }
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
    if (!link_path_.empty()) {
        char target[PATH_MAX];
        const ssize_t n = readlink(link_path_.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == device_path_)
            unlink(link_path_.c_str());
        link_path_.clear();
    }
}

void PtyGimbal::HangUp() {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        CloseLine();
        return;
    }
    hang_up_requested_ = true;
    lock.unlock();
    Wake();
    lock.lock();
    changed_.wait(lock, [this] { return hung_up_ || stop_; });
}

void PtyGimbal::WithDevice(const std::function<void(DeviceEndpoint&)>& fn) {
    {
        std::lock_guard lock(mutex_);
        fn(device_);
    }
    // Its wake-up time or output may have changed.
    Wake();
}

bool PtyGimbal::hung_up() const {
    std::lock_guard lock(mutex_);
    return hung_up_;
}

WireCounters PtyGimbal::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

Micros PtyGimbal::DeviceNow() const {
    return std::chrono::duration_cast<Micros>(Now());
}

Nanos PtyGimbal::Now() const {
    return std::chrono::steady_clock::now() - start_;
}

void PtyGimbal::Wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

bool PtyGimbal::Chance(std::mt19937& rng, double rate) {
    if (rate <= 0.0) return false;
    return static_cast<double>(rng()) / 4294967296.0 < rate;
}

bool PtyGimbal::AppliesTo(FaultDirection direction) const {
    return faults_.direction == FaultDirection::both || faults_.direction == direction;
}

void PtyGimbal::CloseLine() {
    if (master_fd_ >= 0) ::close(master_fd_);
    if (slave_fd_ >= 0) ::close(slave_fd_);
    master_fd_ = -1;
    slave_fd_ = -1;
}

// Called with mutex_ held, from inside the device.
void PtyGimbal::OnDeviceBytes(std::span<const std::uint8_t> bytes) {
    const Nanos now = Now();
    const bool faulty = AppliesTo(FaultDirection::to_host);
    for (std::uint8_t b : bytes) {
        ++counters_.from_device;
        const bool ends_frame = tracker_.Push(b).ends_frame();
        const bool damage =
            faulty && damage_to_host_.Push(b, faults_.frame_corrupt_rate, rng_to_host_);
        const Nanos due = faults_.pace ? out_pacer_.Next(now) : now;
        if (faulty && Chance(rng_to_host_, faults_.drop_rate)) {
            ++counters_.dropped;
        } else {
            if (damage || (faulty && Chance(rng_to_host_, faults_.corrupt_rate))) {
                b ^= static_cast<std::uint8_t>(1 + rng_to_host_() % 255);
                ++counters_.corrupted;
            }
            outbound_.push_back({b, ends_frame, due});
        }
        if (ends_frame && Chance(rng_noise_, faults_.noise_rate)) {
            const int count =
                1 + static_cast<int>(rng_noise_() % static_cast<std::uint32_t>(
                                                        std::max(1, faults_.noise_max_bytes)));
            for (int i = 0; i < count; ++i) {
                const auto noise = static_cast<std::uint8_t>(rng_noise_() & 0xFF);
                // Noise is no frame of the device's: it never ends one.
                outbound_.push_back({noise, false, faults_.pace ? out_pacer_.Next(now) : now});
                ++counters_.noise;
            }
        }
    }
}

void PtyGimbal::ReadHost(Nanos now) {
    if (master_fd_ < 0 || inbound_.size() >= kInboundWindow) return;
    std::uint8_t buf[kInboundWindow];
    std::size_t want = kInboundWindow - inbound_.size();
    if (faults_.hang_up_after_bytes_from_host) {
        const std::uint64_t limit = *faults_.hang_up_after_bytes_from_host;
        if (counters_.from_host >= limit) return;
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit - counters_.from_host));
    }
    const ssize_t got = ::read(master_fd_, buf, want);
    if (got <= 0) return;
    if (!counters_.first_from_host)
        counters_.first_from_host = std::chrono::duration_cast<Micros>(now);
    if (awaiting_host_since_) {
        counters_.host_wait += std::chrono::duration_cast<Micros>(now - *awaiting_host_since_);
        awaiting_host_since_.reset();
    }
    const bool faulty = AppliesTo(FaultDirection::to_device);
    for (ssize_t i = 0; i < got; ++i) {
        std::uint8_t b = buf[i];
        const bool stalled = stall_start_ && !stall_done_;
        ++counters_.from_host;
        // The device hears this many bytes, then nothing until the stall ends.
        if (faults_.stall_after_bytes_from_host && !stall_start_ &&
            counters_.from_host == *faults_.stall_after_bytes_from_host)
            stall_start_ = now;
        const bool damage =
            faulty && damage_to_device_.Push(b, faults_.frame_corrupt_rate, rng_to_device_);
        const Nanos due = faults_.pace ? in_pacer_.Next(now) : now;
        if (stalled || (faulty && Chance(rng_to_device_, faults_.drop_rate))) {
            ++counters_.dropped;
            continue;
        }
        if (damage || (faulty && Chance(rng_to_device_, faults_.corrupt_rate))) {
            b ^= static_cast<std::uint8_t>(1 + rng_to_device_() % 255);
            ++counters_.corrupted;
        }
        inbound_.push_back({b, false, due});
    }
}

void PtyGimbal::DeliverDue(Nanos now) {
    std::uint8_t batch[kInboundWindow];
    std::size_t n = 0;
    Nanos heard{0};
    while (!inbound_.empty() && inbound_.front().due <= now && n < sizeof batch) {
        batch[n++] = inbound_.front().byte;
        heard = inbound_.front().due;
        if (!counters_.first_due_to_device)
            counters_.first_due_to_device = std::chrono::duration_cast<Micros>(heard);
        inbound_.pop_front();
    }
    if (n == 0) return;
    counters_.to_device += n;
    counters_.last_due_to_device = std::chrono::duration_cast<Micros>(heard);
    // The device hears a batch when its last byte has crossed the line, not
    // when this thread got round to it: a late wake-up does not stretch or
    // squeeze the device's view of the line.
    device_.Receive(std::span<const std::uint8_t>(batch, n),
                    std::chrono::duration_cast<Micros>(heard));
}

void PtyGimbal::WriteDue(Nanos now) {
    if (master_fd_ < 0) return;
    std::uint8_t batch[4096];
    std::size_t n = 0;
    std::uint64_t frames = 0;
    // A byte count that ends the line or stalls it lets no further byte through.
    std::uint64_t limit = UINT64_MAX;
    auto stop_at = [&](std::optional<std::uint64_t> at) {
        if (at && *at >= counters_.to_host) limit = std::min(limit, *at - counters_.to_host);
    };
    stop_at(faults_.hang_up_after_bytes_to_host);
    for (const Timed& t : outbound_) {
        if (t.due > now || n == sizeof batch || n == limit) break;
        batch[n++] = t.byte;
        if (t.ends_frame) {
            ++frames;
            // Frame counts may end a batch early, so a stall or a hang-up
            // after N frames lets nothing of frame N + 1 through.
            const std::uint64_t total = counters_.frames_to_host + frames;
            if ((faults_.stall_after_frames && total == *faults_.stall_after_frames) ||
                (faults_.hang_up_after_frames && total == *faults_.hang_up_after_frames))
                break;
        }
    }
    if (n == 0) return;
    const ssize_t put = ::write(master_fd_, batch, n);
    if (put < 0) {
        write_blocked_ = errno == EAGAIN;
        return;
    }
    write_blocked_ = static_cast<std::size_t>(put) < n;
    counters_.last_to_host = std::chrono::duration_cast<Micros>(now);
    bool frame_ended = false;
    for (ssize_t i = 0; i < put; ++i) {
        const Micros due = std::chrono::duration_cast<Micros>(outbound_.front().due);
        if (!counters_.first_due_to_host) counters_.first_due_to_host = due;
        counters_.last_due_to_host = due;
        frame_ended = outbound_.front().ends_frame;
        if (outbound_.front().ends_frame) {
            ++counters_.frames_to_host;
            if (faults_.stall_after_frames && !stall_start_ &&
                counters_.frames_to_host == *faults_.stall_after_frames)
                stall_start_ = now;
        }
        outbound_.pop_front();
    }
    counters_.to_host += static_cast<std::uint64_t>(put);
    if (frame_ended && outbound_.empty() && inbound_.empty()) awaiting_host_since_ = now;
}

void PtyGimbal::UpdateStall(Nanos now) {
    if (stall_done_) return;
    if (!stall_start_ && faults_.stall_at && now >= *faults_.stall_at)
        stall_start_ = *faults_.stall_at;
    if (!stall_start_ || now < *stall_start_ + faults_.stall_for) return;
    stall_done_ = true;
    // What the device queued before the stall goes out at line rate from now.
    const Nanos end = *stall_start_ + faults_.stall_for;
    out_pacer_ = {};
    for (Timed& t : outbound_) t.due = faults_.pace ? out_pacer_.Next(end) : end;
}

bool PtyGimbal::HangUpDue(Nanos now) const {
    const WireFaults& f = faults_;
    return hang_up_requested_ || (f.hang_up_at && now >= *f.hang_up_at) ||
           (f.hang_up_after_frames && counters_.frames_to_host >= *f.hang_up_after_frames) ||
           (f.hang_up_after_bytes_to_host && counters_.to_host >= *f.hang_up_after_bytes_to_host) ||
           (f.hang_up_after_bytes_from_host &&
            counters_.from_host >= *f.hang_up_after_bytes_from_host);
}

// Closing the master side flushes what the host has not read yet. A fault
// that hangs up after a count of bytes means the host gets those bytes, so
// the line waits (a little) until the host has read them.
void PtyGimbal::LetHostDrain(std::unique_lock<std::mutex>& lock) {
    // Bytes written to the master reach the slave's queue a moment later
    // (several milliseconds on a loaded machine), so an empty queue counts
    // only when it stays empty for 20 ms of looks.
    constexpr int kQuietLooks = 10;
    const Nanos give_up = Now() + kHangUpDrain;
    int quiet = 0;
    while (!stop_ && slave_fd_ >= 0 && quiet < kQuietLooks && Now() < give_up) {
        int queued = 0;
        if (ioctl(slave_fd_, FIONREAD, &queued) != 0) return;
        quiet = queued > 0 ? 0 : quiet + 1;
        pollfd wake{wake_fd_, POLLIN, 0};
        lock.unlock();
        if (::poll(&wake, 1, 2) > 0 && (wake.revents & POLLIN)) {
            std::uint64_t value;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &value, sizeof value);
        }
        lock.lock();
    }
}

void PtyGimbal::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        Nanos now = Now();
        if (HangUpDue(now)) {
            // A thread that woke late still hands over what crossed the line
            // before a timed hang-up.
            if (!hang_up_requested_ && faults_.hang_up_at && now >= *faults_.hang_up_at) {
                DeliverDue(*faults_.hang_up_at);
                WriteDue(*faults_.hang_up_at);
            }
            if (!hang_up_requested_) LetHostDrain(lock);
            CloseLine();
            hung_up_ = true;
            changed_.notify_all();
            break;
        }
        UpdateStall(now);
        const bool stalled = stall_start_ && !stall_done_;
        if (!stalled) {
            DeliverDue(now);
            if (device_.NextWakeup() <= std::chrono::duration_cast<Micros>(now))
                device_.Advance(std::chrono::duration_cast<Micros>(now));
            if (!outbound_.empty()) awaiting_host_since_.reset();
            WriteDue(now);
            if (HangUpDue(now)) continue;
        }

        // Sleep until the next thing is due, or a byte or a request comes.
        Nanos wake = Nanos::max();
        auto earlier = [&](Nanos t) { wake = std::min(wake, t); };
        if (stalled) {
            earlier(*stall_start_ + faults_.stall_for);
        } else {
            if (!inbound_.empty()) earlier(BatchDue(inbound_, now));
            if (!outbound_.empty() && !write_blocked_) earlier(BatchDue(outbound_, now));
            const Micros device_wake = device_.NextWakeup();
            if (device_wake != Micros::max()) earlier(device_wake);
        }
        if (!stall_start_ && faults_.stall_at) earlier(*faults_.stall_at);
        if (faults_.hang_up_at) earlier(*faults_.hang_up_at);

        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {master_fd_, 0, 0}};
        if (inbound_.size() < kInboundWindow) fds[1].events |= POLLIN;
        if (write_blocked_) fds[1].events |= POLLOUT;
        timespec timeout{};
        timespec* timeout_ptr = nullptr;
        if (wake != Nanos::max()) {
            const Nanos left = std::max(Nanos(0), wake - now);
            timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
            timeout_ptr = &timeout;
        }
        lock.unlock();
        const int ready = ppoll(fds, 2, timeout_ptr, nullptr);
        lock.lock();
        if (ready <= 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &value, sizeof value);
        }
        if (fds[1].revents & POLLOUT) write_blocked_ = false;
        if (fds[1].revents & POLLIN) ReadHost(Now());
        // The slave side is held open here, so this means the line is gone.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up_requested_ = true;
    }
}

}  // namespace gimbal::sim
