/*
 * Turns inotify events and stop signals into plain callbacks, made on background threads that
 * sleep on a descriptor. For ports, the thread drains the queued events, renews the folder watches
 * and hands over the names that went; what is present now is a separate question, answered by a
 * fresh glob in Scan. For signals, the handler only writes a byte into a pipe, and a thread counts
 * the bytes. Both destructors wake their thread through a pipe and join it, so a callback must not
 * destroy the object that made the call.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include <glob.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "apps/gimbalctl/port_watcher.h"
#include "core/serial/terminal_device.h"

namespace gimbalctl {
namespace {

class InotifyWatcher : public PortWatcher {
  public:
    InotifyWatcher(std::vector<std::string> patterns, PortChange on_change)
        : patterns_(std::move(patterns)), on_change_(std::move(on_change)) {}

    // The thread polls without a timeout, so a byte in the pipe is what ends it. Descriptors are
    // closed after the join, or the thread could use a number already given to another file. After
    // a failed Start the thread is not joinable and unopened descriptors are still -1.
    ~InotifyWatcher() override {
        if (wake_[1] >= 0) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t n = write(wake_[1], &stop, 1);
        }
        if (thread_.joinable()) thread_.join();
        for (const int fd : {inotify_, wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }

    bool Start(std::string* reason) {
        // Non-blocking, because Run reads until the queue is empty; a blocking read would hang
        // there with the gathered events undelivered.
        inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (inotify_ < 0 || pipe(wake_) != 0) {
            reason->assign("cannot watch for ports: ").append(std::strerror(errno));
            return false;
        }
        for (const std::string& pattern : patterns_) {
            // "/dev/ttyUSB*" and "/dev/ttyACM*" both give "/dev", which the set keeps once; a bare
            // "tty*" gives an empty parent, hence ".".
            std::string directory = std::filesystem::path(pattern).parent_path().string();
            if (directory.empty()) directory = ".";
            directories_.insert(directory);
        }
        // Armed before the thread exists: a failure can still reach the caller, and prefixes_
        // needs no lock because afterwards only the thread touches it.
        if (!Arm(reason)) return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    std::vector<std::string> Scan() override {
        // The set sorts the names and merges a port matched by two patterns. A pattern without
        // matches adds nothing.
        std::set<std::string> found;
        for (const std::string& pattern : patterns_) {
            glob_t matches{};
            if (glob(pattern.c_str(), 0, nullptr, &matches) == 0)
                for (std::size_t i = 0; i < matches.gl_pathc; ++i)
                    found.insert(matches.gl_pathv[i]);
            globfree(&matches);
        }
        return {found.begin(), found.end()};
    }

  private:
    // Watches every folder of the patterns; one that does not exist yet is
    // waited for by watching the nearest folder above it that does (again
    // each time something is created there).
    bool Arm(std::string* reason) {
        for (const std::string& directory : directories_)
            if (!ArmOne(directory, reason)) return false;
        return true;
    }

    // True means the folder is watched or is being waited for from above. Adding a watch on a
    // folder already watched returns the same descriptor, so a repeated call just rewrites the
    // same prefix.
    bool ArmOne(const std::string& directory, std::string* reason) {
        for (;;) {
            // IN_ATTRIB matters because a node's owner and mode may change after its creation: a
            // port that could not be opened at first gets another call.
            constexpr std::uint32_t kEvents =
                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
            const int watch = inotify_add_watch(inotify_, directory.c_str(), kEvents);
            if (watch >= 0) {
                // Names as the patterns' matches spell them.
                prefixes_[watch] = directory == "." ? std::string() : directory + "/";
                return true;
            }
            if (errno != ENOENT) {
                reason->assign("cannot watch ")
                    .append(directory)
                    .append(": ")
                    .append(std::strerror(errno));
                return false;
            }
            // With "/dev/serial/by-id" wanted and "/dev/serial" missing, this climbs to "/dev".
            // Once "serial" is created there, the next Arm waits in it for "by-id".
            std::filesystem::path above = std::filesystem::path(directory).parent_path();
            while (!above.empty() && above != above.root_path() &&
                   !std::filesystem::is_directory(above))
                above = above.parent_path();
            if (above.empty()) above = ".";
            if (inotify_add_watch(inotify_, above.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
                reason->assign("cannot watch ")
                    .append(above.string())
                    .append(": ")
                    .append(std::strerror(errno));
                return false;
            }
            // Made before the watch above it took: no event will say so.
            std::error_code missing;
            // Still missing: the watch above will report it. There by now: go round again and
            // watch it directly.
            if (!std::filesystem::is_directory(directory, missing)) return true;
        }
    }

    void Run() {
        // Aligned because events are read in place through a cast. It must hold at least one event
        // with the longest file name, or read fails.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Looked at before the events, so a stop drops whatever is still queued and no further
            // callback starts.
            if (fds[1].revents != 0) return;
            bool any = false;
            std::vector<std::string> removed;
            ssize_t got = 0;
            // Everything queued goes into one callback, so a burst of events costs one rescan.
            while ((got = read(inotify_, buffer, sizeof buffer)) > 0) {
                any = true;
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    // An event about the watched folder itself has no name and len 0. Names are
                    // not matched against the patterns here, so `removed` can hold other files of
                    // the folder.
                    if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 && event->len > 0)
                        removed.push_back(prefixes_[event->wd] + event->name);
                    // Events vary in size: len counts the name with its padding, so the next one
                    // starts right after it.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (!any) continue;
            // A folder waited for may have appeared: watch it before scanning.
            std::string ignored;
            Arm(&ignored);
            on_change_(std::move(removed));
        }
    }

    std::vector<std::string> patterns_;
    std::set<std::string> directories_;
    PortChange on_change_;
    // "/dev" is kept as "/dev/", so an event named "ttyUSB0" becomes "/dev/ttyUSB0", just as glob
    // spells it.
    std::map<int, std::string> prefixes_;  // by watch descriptor
    int inotify_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// The handler writes the signal into a pipe; a thread reads it and counts.
std::atomic<int> g_signal_pipe{-1};

extern "C" void OnStopSignal(int signo) {
    // write may change errno, and the interrupted code may be about to read its own; it is put
    // back before returning.
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    const int fd = g_signal_pipe.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}

class PosixStopSignals : public StopSignals {
  public:
    explicit PosixStopSignals(std::function<void(int)> on_signal)
        : on_signal_(std::move(on_signal)) {}

    // The pipe is published before the handlers are installed, so the first signal already has
    // somewhere to go. On failure pipe_[1] stays -1 and the destructor does nothing.
    bool Start() {
        if (pipe(pipe_) != 0) return false;
        g_signal_pipe.store(pipe_[1]);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
        // A closed terminal: the upgrades end as on any other stop request.
        sigaction(SIGHUP, &action, &old_hup_);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    // The old handlers come back first, so new signals no longer enter the pipe. Signals written
    // earlier lie ahead of the stop byte and are still counted before the thread leaves.
    ~PosixStopSignals() override {
        if (pipe_[1] < 0) return;
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
        sigaction(SIGHUP, &old_hup_, nullptr);
        g_signal_pipe.store(-1);
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = write(pipe_[1], &stop, 1);
        if (thread_.joinable()) thread_.join();
        close(pipe_[0]);
        close(pipe_[1]);
    }

  private:
    void Run() {
        int count = 0;
        for (;;) {
            char byte = 0;
            const ssize_t n = read(pipe_[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            // Signal numbers start at 1, which leaves 0 free as the stop byte.
            if (n <= 0 || byte == 0) return;
            on_signal_(++count);
        }
    }

    std::function<void(int)> on_signal_;
    int pipe_[2] = {-1, -1};
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
    struct sigaction old_hup_ {};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<PortWatcher> WatchPorts(const std::vector<std::string>& patterns,
                                        PortChange on_change, std::string* reason) {
    auto watcher = std::make_unique<InotifyWatcher>(patterns, std::move(on_change));
    if (!watcher->Start(reason)) return nullptr;
    return watcher;
}

// stat follows links, so a by-id link and its node give the same "major:minor", such as "188:0". A
// non-empty answer from NotATerminalDevice rules the port out.
std::string DeviceKey(const std::string& port) {
    struct stat info {};
    if (::stat(port.c_str(), &info) != 0 || !gimbal::NotATerminalDevice(port).empty()) return {};
    return std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev));
}

// lstat looks at the link itself, not its target. A link renamed over another existed beside it,
// so its inode number differs.
std::string NameIdentity(const std::string& port) {
    struct stat info {};
    if (::lstat(port.c_str(), &info) != 0) return {};
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::string DevicePath(const std::string& port) {
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(port, error);
    return error ? port : device.string();
}

std::vector<std::string> DefaultPortPatterns() {
    return {"/dev/ttyUSB*", "/dev/ttyACM*"};
}

std::unique_ptr<StopSignals> CatchStopSignals(std::function<void(int count)> on_signal) {
    auto signals = std::make_unique<PosixStopSignals>(std::move(on_signal));
    if (!signals->Start()) return nullptr;
    return signals;
}

}  // namespace gimbalctl
