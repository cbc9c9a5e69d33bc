// gimbalctl simulate: a simulated gimbal on a pseudo-terminal in its own
// process, until SIGINT or SIGTERM.
#include <cerrno>
#include <ctime>
#include <ostream>

#include <pthread.h>
#include <signal.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/session.h"
#include "apps/gimbalctl/simulation_options.h"
#include "sim/pty_wire.h"

namespace gimbalctl {
namespace {

// How often the wait for a signal looks whether the line was hung up, to say so.
constexpr long kHangUpCheckNanos = 200'000'000;

// Blocks SIGINT and SIGTERM for the life of the object (and for the threads
// started meanwhile, which inherit the mask), so they can be waited for.
class BlockedSignals {
  public:
    BlockedSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

    // Waits up to `timeout` for one of them; true when one came.
    bool Wait(const timespec& timeout) const {
        for (;;) {
            const int sig = sigtimedwait(&set_, nullptr, &timeout);
            if (sig >= 0) return true;
            if (errno != EINTR) return false;
        }
    }

  private:
    sigset_t set_{};
    sigset_t previous_{};
};

}  // namespace

int RunSimulate(const SimulateOptions& simulate, Io& io) {
    const SimulationOptions& options = simulate.gimbal;
    const std::string& link = simulate.link;
    if (!simulate.operands.empty()) return UsageError(io, "simulate takes no operands");

    const BlockedSignals signals;
    std::string reason;
    auto gimbal = SimulatedGimbal::Start(options, &reason, link);
    if (!gimbal) {
        io.err << "gimbalctl: cannot start the simulated gimbal: " << reason << "\n";
        return kExitPortError;
    }
    io.out << gimbal->path() << "\n" << std::flush;

    const timespec check{0, kHangUpCheckNanos};
    bool told_hang_up = false;
    while (!signals.Wait(check)) {
        if (!told_hang_up && gimbal->wire().hung_up()) {
            io.err << "gimbalctl: the simulated gimbal hung up its line\n" << std::flush;
            told_hang_up = true;
        }
    }
    for (const std::string& line : gimbal->Summary()) io.out << line << "\n";
    io.out << std::flush;
    gimbal->Stop();
    return kExitOk;
}

}  // namespace gimbalctl
