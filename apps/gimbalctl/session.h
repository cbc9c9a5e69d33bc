#pragma once
// What every gimbalctl subcommand that talks to a gimbal shares: the common
// options, and one port's device session on an event loop (a fleet of one)
// whose events a terminal shows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/device_bench.h"
#include "apps/gimbalctl/port_device.h"
#include "apps/gimbalctl/port_fleet.h"
#include "apps/gimbalctl/terminal_log.h"
#include "core/device/device_session.h"
#include "core/runtime/event_loop.h"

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

// ------------------------------------------------------------------ session

// One port on its own loop, wired as the fleet wires each of its ports; the
// session's log and failures go to the terminal. The bench of the commands
// that wait on one gimbal.
class Session : public DeviceBench {
  public:
    Session(Io& io, CommonOptions options);
    ~Session() override = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the in-process gimbal for `--port sim` and builds the session.
    // Returns kExitOk, or kExitPortError after saying why.
    int Start();
    // Opens the port; on failure the reason has been printed. Returns
    // kExitOk or kExitPortError.
    int OpenPort();

    // ---- DeviceBench
    gimbal::DeviceSession& device() override { return *port_.session(); }
    gimbal::Language language() const override { return gimbal::LanguageFromId(options_.language); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    // The device went away while the port was open.
    bool Lost() const override { return port_.session() && port_.session()->hung_up(); }

    TerminalLog& log() { return log_; }

  private:
    Io& io_;
    CommonOptions options_;
    gimbal::EventLoop loop_;
    PortFleet fleet_;
    TerminalLog log_;
    // Last: destroyed first, which closes the port while the loop exists.
    PortDevice port_;
};

}  // namespace gimbalctl
