// Windows tells no one when a COM port arrives without a window to post to:
// the registry's port list is read twice a second instead.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include <windows.h>

#include "apps/gimbalctl/port_watcher.h"
#include "core/serial/port_discovery.h"

namespace gimbalctl {
namespace {

constexpr std::chrono::milliseconds kPollEvery{500};

// Compares successive port listings on its own thread. The mutex covers discovery_ and stop_,
// since Scan may be called from another thread.
class PollingWatcher : public PortWatcher {
  public:
    PollingWatcher(std::vector<std::string> patterns, PortChange on_change)
        : patterns_(std::move(patterns)),
          on_change_(std::move(on_change)),
          discovery_(gimbal::MakeSystemPortDiscovery()) {
        // Started in the body, once every member it uses has been built.
        thread_ = std::thread([this] { Run(); });
    }

    ~PollingWatcher() override {
        {
            // Set under the mutex so that the change cannot fall between the thread's check of
            // stop_ and its going to sleep, which would lose the wake-up.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    std::vector<std::string> Scan() override {
        std::lock_guard lock(mutex_);
        return ScanLocked();
    }

  private:
    // The caller holds mutex_. The break keeps a name matched by two patterns from being listed
    // twice, and the sort is what the comparison and set_difference in Run rely on.
    std::vector<std::string> ScanLocked() {
        std::vector<std::string> found;
        for (const std::string& name : discovery_->EnumSerialPorts())
            for (const std::string& pattern : patterns_)
                if (MatchesPattern(pattern, name)) {
                    found.push_back(name);
                    break;
                }
        std::sort(found.begin(), found.end());
        return found;
    }

    void Run() {
        // Starts empty, so ports already present count as a change at the first poll. Later, going
        // from COM3, COM4 to COM4, COM7 puts COM3 in `removed`; COM7 is found through Scan.
        std::vector<std::string> last;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kPollEvery, [this] { return stop_; })) {
            std::vector<std::string> now = ScanLocked();
            if (now == last) continue;
            std::vector<std::string> removed;
            std::set_difference(last.begin(), last.end(), now.begin(), now.end(),
                                std::back_inserter(removed));
            last = std::move(now);
            // Released for the call, because the callback may call Scan, which takes this same
            // non-recursive mutex.
            lock.unlock();
            on_change_(std::move(removed));
            lock.lock();
        }
    }

    std::vector<std::string> patterns_;
    PortChange on_change_;
    std::unique_ptr<gimbal::PortDiscovery> discovery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// A console handler gets no context argument, so it finds the callback through this pointer, which
// has room for one ConsoleStopSignals at a time.
std::function<void(int)>* g_on_signal = nullptr;
std::atomic<int> g_count{0};

BOOL WINAPI OnConsoleControl(DWORD type) {
    // FALSE passes other events to the next handler. TRUE keeps the default handler from ending
    // the process on Ctrl+C or Ctrl+Break.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    if (g_on_signal != nullptr) (*g_on_signal)(++g_count);
    return TRUE;
}

class ConsoleStopSignals : public StopSignals {
  public:
    explicit ConsoleStopSignals(std::function<void(int)> on_signal)
        : on_signal_(std::move(on_signal)) {
        g_on_signal = &on_signal_;
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
    ~ConsoleStopSignals() override {
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
        g_on_signal = nullptr;
    }

  private:
    std::function<void(int)> on_signal_;
};

}  // namespace

std::string DeviceKey(const std::string& port) {
    std::string key = port;
    // Port names ignore case on Windows: "com3" and "COM3" get one key. The cast is needed because
    // toupper is undefined for negative char values.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::string NameIdentity(const std::string& port) {
    return DeviceKey(port);
}

std::string DevicePath(const std::string& port) {
    return port;
}

std::unique_ptr<PortWatcher> WatchPorts(const std::vector<std::string>& patterns,
                                        PortChange on_change, std::string*) {
    // Nothing here reports a failure, so the reason is left untouched.
    return std::make_unique<PollingWatcher>(patterns, std::move(on_change));
}

std::vector<std::string> DefaultPortPatterns() {
    return {"COM*"};
}

std::unique_ptr<StopSignals> CatchStopSignals(std::function<void(int count)> on_signal) {
    return std::make_unique<ConsoleStopSignals>(std::move(on_signal));
}

}  // namespace gimbalctl
