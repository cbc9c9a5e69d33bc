#pragma once
// What every gimbalctl subcommand that talks to a gimbal shares: the common
// options, and a device session on an event loop against a port (or an
// in-process simulated gimbal for `--port sim`) whose events a terminal shows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/terminal_log.h"
#include "core/device/device_session.h"
#include "core/runtime/event_loop.h"
#include "core/serial/posting_notify.h"
#include "core/serial/serial_port.h"

namespace gimbal::sim {
class SimulatedGimbal;
}  // namespace gimbal::sim

namespace gimbalctl {

// ------------------------------------------------------------------ options

// Whole decimal numbers in [min, max]; nothing else.
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max);
// A rate in [0, 1]: "0.001" or "1/1000".
std::optional<double> ParseRate(std::string_view text);

struct CommonOptions {
    std::string port;  // a device path, or "sim"; empty when not given
    std::uint8_t language = gimbal::LANG_ENGLISH;
    bool trace = false;
    std::chrono::milliseconds pace = gimbal::timing::kServedPacketPause;
};

inline constexpr std::string_view kSimulatedPort = "sim";

// -------------------------------------------------------------------- trace

// Wraps a port and hex-dumps every frame written and every chunk read on
// `out`, each with the time since the previous one. Counts the bytes both ways.
class TracingPort : public gimbal::SerialPort {
  public:
    TracingPort(std::unique_ptr<gimbal::SerialPort> inner, std::ostream* out);

    bool open(std::string_view name, int baud) override;
    void close() override { inner_->close(); }
    bool is_open() const override { return inner_->is_open(); }
    int read(std::uint8_t* buf, int capacity) override;
    int write(const std::uint8_t* buf, int count) override;
    void set_notify_window(gimbal::SerialNotify* notify) override {
        inner_->set_notify_window(notify);
    }
    gimbal::WriteStatus write_status() override { return inner_->write_status(); }
    const gimbal::SerialError& last_error() const override { return inner_->last_error(); }

    std::uint64_t bytes_written() const { return bytes_written_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

  private:
    void Dump(char direction, const std::uint8_t* bytes, int count);

    std::unique_ptr<gimbal::SerialPort> inner_;
    std::ostream* out_;  // null: count only
    std::chrono::steady_clock::time_point last_;
    std::uint64_t bytes_written_ = 0;
    std::uint64_t bytes_read_ = 0;
};

// Formats `count` bytes as "AA 55 0C ..." lines of 32 bytes, each line
// starting with `indent`.
std::string HexDump(const std::uint8_t* bytes, int count, std::string_view indent);

// ------------------------------------------------------------------ session

// A device session on an event loop, wired to a port: the watcher's
// notifications are posted to the loop, the timers are the loop's, and the
// session's log and failures go to the terminal.
class Session {
  public:
    Session(Io& io, CommonOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the in-process gimbal for `--port sim` and builds the session.
    // Returns kExitOk, or kExitPortError after saying why.
    int Start();
    // Opens the port; on failure the reason has been printed. Returns
    // kExitOk or kExitPortError.
    int OpenPort();
    // Runs the loop until `done` or the time-out; true when `done` was met.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    gimbal::DeviceSession& device() { return *device_; }
    TerminalLog& log() { return log_; }
    gimbal::EventLoop& loop() { return loop_; }
    const CommonOptions& options() const { return options_; }
    gimbal::Language language() const { return gimbal::LanguageFromId(options_.language); }
    // The device path the session opens (the simulator's path for `--port sim`).
    const std::string& port_path() const { return port_path_; }
    // Null unless `--port sim`.
    gimbal::sim::SimulatedGimbal* simulated() { return simulated_.get(); }
    // The device went away while the port was open.
    bool hung_up() const { return device_ && device_->hung_up(); }

  private:
    Io& io_;
    CommonOptions options_;
    std::string port_path_;
    // Declared first so it outlives the session's port.
    std::unique_ptr<gimbal::sim::SimulatedGimbal> simulated_;
    gimbal::EventLoop loop_;
    TerminalLog log_;
    std::unique_ptr<gimbal::PostingNotify> notify_;
    // Last: destroyed first, which closes the port and stops its watcher
    // while the notify target still exists.
    std::unique_ptr<gimbal::DeviceSession> device_;
};

}  // namespace gimbalctl
