#pragma once
// The device layer on a virtual clock: timers, an in-memory serial port and a
// simulated device, all stepped in time order without sleeping. An upgrade
// that takes minutes on the wire runs here in milliseconds, the same way
// every time.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/device/device_session.h"
#include "core/runtime/timers.h"
#include "core/serial/serial_port.h"
#include "sim/device_endpoint.h"

namespace gimbal::testing {

using sim::Micros;

// The bench's clock for log time stamps: 2016-05-01 09:03:07 UTC.
inline constexpr std::time_t kBenchTime = 1462093387;

class VirtualTimers : public Timers {
  public:
    void SetTimer(int id, std::chrono::milliseconds period) override {
        timers_[id] = {period, now + period};
    }
    void KillTimer(int id) override { timers_.erase(id); }
    bool IsRunning(int id) const { return timers_.count(id) != 0; }

    // The earliest due timer: {id, due}; id 0 when none runs.
    std::pair<int, Micros> Earliest() const {
        std::pair<int, Micros> best{0, Micros::max()};
        for (const auto& [id, t] : timers_)
            if (t.due < best.second) best = {id, t.due};
        return best;
    }
    void Reschedule(int id) {
        auto it = timers_.find(id);
        if (it != timers_.end()) it->second.due += it->second.period;
    }

    Micros now{0};

  private:
    struct Entry {
        std::chrono::milliseconds period;
        Micros due;
    };
    std::map<int, Entry> timers_;
};

// An in-memory serial port. What the host writes goes to the attached device
// at once; what the device sends is queued for read() and announced through
// the bench's posted notifications.
class FakePort : public SerialPort {
  public:
    explicit FakePort(
        std::function<void()> announce, std::function<void()> announce_written = [] {})
        : announce_(std::move(announce)), announce_written_(std::move(announce_written)) {}

    bool open(std::string_view name, int) override {
        if (refuse.count(std::string(name)) || name.empty()) {
            error_ = {SerialErrc::no_such_device, 2, "No such file or directory", {}, {}};
            return false;
        }
        open_ = true;
        ++open_count;
        error_ = {};
        return true;
    }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    int read(std::uint8_t* buf, int capacity) override {
        if (!open_ || capacity <= 0) return 0;
        const std::size_t n = std::min(static_cast<std::size_t>(capacity - 1), Queued());
        std::copy_n(rx_.begin() + static_cast<std::ptrdiff_t>(rx_head_), n, buf);
        rx_head_ += n;
        buf[n] = 0;
        return static_cast<int>(n);
    }
    int write(const std::uint8_t* buf, int count) override {
        if (!open_) return 0;
        if (unplugged || (write_limit >= 0 && count > write_limit)) {
            // A device that is gone takes nothing; a stalled one takes part.
            const SerialErrc code = unplugged ? SerialErrc::device_lost : write_error;
            error_ = {code, 0, code == SerialErrc::none ? "" : "the fake port's failure", {}, {}};
            return unplugged ? 0 : write_limit;
        }
        if (hold_writes || status_ == WriteStatus::pending) {
            // The driver's queue is full: the bytes wait in the port.
            held_.emplace_back(buf, buf + count);
            status_ = WriteStatus::pending;
            return count;
        }
        status_ = WriteStatus::idle;
        Take(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(count)));
        return count;
    }
    WriteStatus write_status() override { return status_; }
    void set_notify_window(SerialNotify*) override {}

    // The held writes reach the device now, or the port gives up on them
    // with `error`; either way the written notice is posted.
    void FinishHeldWrites(SerialErrc error = SerialErrc::none) {
        hold_writes = false;
        if (error == SerialErrc::none) {
            status_ = WriteStatus::idle;
            for (const auto& bytes : held_) Take(bytes);
        } else {
            status_ = WriteStatus::failed;
            error_ = {error, 0, "the fake port's failure", {}, {}};
        }
        held_.clear();
        announce_written_();
    }
    std::size_t HeldWrites() const { return held_.size(); }
    const SerialError& last_error() const override { return error_; }

    // Device output arrives (only while open, like a real port).
    void Deliver(std::span<const std::uint8_t> bytes) {
        if (!open_ || unplugged) return;
        if (rx_head_ == rx_.size()) Flush();  // keeps the capacity: no allocation
        rx_.insert(rx_.end(), bytes.begin(), bytes.end());
        announce_();
    }
    std::size_t Queued() const { return rx_.size() - rx_head_; }
    // Forgets what the device sent and nobody read yet.
    void Flush() {
        rx_.clear();
        rx_head_ = 0;
    }

    // Writes wait in the port until FinishHeldWrites, as when the device
    // reads slowly or not at all.
    bool hold_writes = false;
    std::set<std::string> refuse;                    // names that fail to open
    std::vector<std::vector<std::uint8_t>> written;  // every write, as framed
    std::function<void(std::span<const std::uint8_t>)> on_write;
    int open_count = 0;
    // A write of more bytes than this hands over only this many (-1: no limit),
    // leaving write_error behind.
    int write_limit = -1;
    SerialErrc write_error = SerialErrc::timed_out;
    // The cable is out: writes fail with device_lost, nothing arrives.
    bool unplugged = false;

  private:
    void Take(std::span<const std::uint8_t> bytes) {
        written.emplace_back(bytes.begin(), bytes.end());
        if (on_write) on_write(bytes);
    }

    std::function<void()> announce_;
    std::function<void()> announce_written_;
    std::vector<std::vector<std::uint8_t>> held_;
    WriteStatus status_ = WriteStatus::idle;
    std::vector<std::uint8_t> rx_;  // read from rx_head_ on
    std::size_t rx_head_ = 0;
    bool open_ = false;
    SerialError error_;
};

// Steps one session, its port and an attached device on the virtual clock.
// The session is whoever the derived bench builds on the port MakePort gives.
class SteppedBench {
  public:
    SteppedBench(const SteppedBench&) = delete;
    SteppedBench& operator=(const SteppedBench&) = delete;

    // Connects a device: its output goes into the port.
    void Attach(sim::DeviceEndpoint& endpoint) {
        device = &endpoint;
        device->SetSink([this](std::span<const std::uint8_t> bytes) { port_->Deliver(bytes); });
    }

    // Steps virtual time to now + d, firing timers and device wake-ups in order.
    void Advance(Micros d) {
        RunUntil([] { return false; }, d);
    }
    void Advance(std::chrono::milliseconds d) { Advance(std::chrono::duration_cast<Micros>(d)); }

    // Steps until `done` holds or `limit` of virtual time has passed.
    bool RunUntil(const std::function<bool()>& done, Micros limit) {
        const Micros end = timers.now + limit;
        for (;;) {
            DeliverNotifications();
            if (done()) return true;
            const auto [id, due] = timers.Earliest();
            const Micros wake = device ? device->NextWakeup() : Micros::max();
            const Micros next = std::min(due, wake);
            if (next > end) {
                timers.now = end;
                return done();
            }
            timers.now = std::max(timers.now, next);
            if (wake <= due) {
                device->Advance(timers.now);
            } else {
                timers.Reschedule(id);
                if (on_timer_)
                    on_timer_(id);
                else
                    driven_->OnTimer(id);
            }
        }
    }

    FakePort& port() { return *port_; }

    // Pulls the cable: the port's watcher reports the hang-up (posted, as
    // the front ends post it) and writes fail from now on.
    void Unplug() {
        port_->unplugged = true;
        hang_up_ = true;
    }

    VirtualTimers timers;
    sim::DeviceEndpoint* device = nullptr;

  protected:
    SteppedBench() = default;
    ~SteppedBench() = default;

    // The port for the session; what the host writes reaches the device.
    std::unique_ptr<FakePort> MakePort() {
        auto port = std::make_unique<FakePort>([this] { notifications_ = true; },
                                               [this] { written_ = true; });
        port_ = port.get();
        port_->on_write = [this](std::span<const std::uint8_t> bytes) {
            if (device) device->Receive(bytes, timers.now);
        };
        return port;
    }
    // The session whose port and timers the bench drives; `on_timer`, when
    // given, takes the timers instead (a front end that has timers of its own
    // and hands the rest to the session).
    void Drive(DeviceSession& session, std::function<void(int)> on_timer = {}) {
        driven_ = &session;
        on_timer_ = std::move(on_timer);
    }

  private:
    // Posted WM_SERIAL_DATA: handled after the current handler returns.
    void DeliverNotifications() {
        while (notifications_) {
            notifications_ = false;
            driven_->OnSerialData();
        }
        if (hang_up_) {
            hang_up_ = false;
            driven_->OnSerialHangUp();
        }
        if (written_) {
            written_ = false;
            driven_->OnSerialWritten();
        }
    }
    DeviceSession* driven_ = nullptr;
    std::function<void(int)> on_timer_;
    FakePort* port_ = nullptr;
    bool notifications_ = false;
    bool hang_up_ = false;
    bool written_ = false;
};

// A device session alone, as gimbalctl and the web binding hold one.
class SessionBench : public SteppedBench {
  public:
    static constexpr const char* kPortName = "/dev/ttyUSB0";

    explicit SessionBench(DeviceOptions options = {})
        : session(timers, MakePort(), WithBenchClock(std::move(options))) {
        session.SetPortName(kPortName);
        Drive(session);
    }

    DeviceSession session;

  private:
    static DeviceOptions WithBenchClock(DeviceOptions options) {
        if (!options.clock) options.clock = [] { return kBenchTime; };
        return options;
    }
};

}  // namespace gimbal::testing
