// The serial port classes on POSIX termios. The device is opened by path,
// non-blocking and exclusive; the watcher polls it together with an eventfd
// that close() uses to wake it.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/runtime/timing.h"
#include "core/serial/com_class.h"
#include "core/serial/terminal_device.h"
#include "core/serial/unique_fd.h"

namespace gimbal {

struct _base_com::os_port {
    UniqueFd handle;      // the tty; invalid while closed
    UniqueFd wake;        // eventfd that ends the watcher's poll on close
    UniqueFd write_wake;  // eventfd that ends the writer's wait on close
    termios saved{};      // the tty's settings before the open changed them
    bool restore = false;
};

namespace {

std::string OsText(int err) {
    return std::generic_category().message(err);
}

// Hands the driver what it takes without waiting, counted in `done`: 0 when
// all is taken or its queue is full, else the errno of the failure.
int WriteWhatFits(int fd, const std::uint8_t* buf, int count, int& done) {
    while (done < count) {
        const ssize_t n = ::write(fd, buf + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return 0;
        return n < 0 ? errno : EIO;
    }
    return 0;
}

// Programs that grab new modem-like serial devices as soon as they appear.
std::string PortGrabberRunning() {
    struct DirCloser {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc) return {};
    while (const dirent* entry = readdir(proc.get())) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
        std::string name;
        if (!std::getline(comm, name)) continue;
        if (name == "ModemManager" || name == "brltty") return name;
    }
    return {};
}

SerialError OpenError(int err, const std::string& device) {
    SerialError error;
    error.os_errno = err;
    error.os_text = device + ": " + OsText(err);
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            error.code = SerialErrc::no_such_device;
            error.hint = "the device is not connected; press Search Serial to refresh the list";
            break;
        case EBUSY:
        case EWOULDBLOCK: {
            error.code = SerialErrc::busy;
            const std::string grabber = PortGrabberRunning();
            if (grabber == "ModemManager")
                error.hint =
                    "another program holds the port; ModemManager is running and may have "
                    "claimed it: sudo systemctl stop ModemManager";
            else if (grabber == "brltty")
                error.hint =
                    "another program holds the port; brltty is running and may have claimed "
                    "it: sudo systemctl stop brltty (or remove the brltty package)";
            else
                error.hint = "another program holds the port; close it and try again";
            break;
        }
        case EACCES:
        case EPERM:
            error.code = SerialErrc::permission_denied;
            error.hint =
                "add your user to the dialout group: sudo usermod -aG dialout $USER, then log "
                "in again";
            break;
        default:
            error.code = SerialErrc::io_error;
            break;
    }
    return error;
}

SerialError SetupError(int err, const std::string& device, SetupStep step) {
    SerialError error;
    error.code = SerialErrc::setup_failed;
    error.os_errno = err;
    error.os_text = device + ": " + OsText(err);
    error.setup_step = step;
    return error;
}

bool SpeedFor(int baud, speed_t* speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& rate : kRates)
        if (rate.baud == baud) {
            *speed = rate.speed;
            return true;
        }
    return false;
}

// Raw line settings from the Windows-style values: parity 0 none, 1 odd,
// 2 even; stop bits 0 one, 2 two (1.5 has no termios form).
bool MakeTermios(const line_settings& line, termios* tio) {
    speed_t speed;
    if (!SpeedFor(line.baud, &speed)) return false;
    cfmakeraw(tio);
    if (cfsetispeed(tio, speed) != 0 || cfsetospeed(tio, speed) != 0) return false;
    tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    switch (line.byte_size) {
        case 5:
            tio->c_cflag |= CS5;
            break;
        case 6:
            tio->c_cflag |= CS6;
            break;
        case 7:
            tio->c_cflag |= CS7;
            break;
        case 8:
            tio->c_cflag |= CS8;
            break;
        default:
            return false;
    }
    switch (line.parity) {
        case 0:
            break;
        case 1:
            tio->c_cflag |= PARENB | PARODD;
            break;
        case 2:
            tio->c_cflag |= PARENB;
            break;
        default:
            return false;
    }
    switch (line.stop_bits) {
        case 0:
            break;
        case 2:
            tio->c_cflag |= CSTOPB;
            break;
        default:
            return false;
    }
    // Closing must not drop DTR (HUPCL cleared above): the gimbal would reset.
    tio->c_cflag |= CLOCAL | CREAD;
    // No software flow control, no parity checking or marking of the bytes.
    tio->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK);
    // read() returns at once with whatever is queued.
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
    return true;
}

// tcsetattr succeeds if any part of the request took; check the parts that matter.
bool SettingsTook(int fd, const termios& wanted) {
    termios got{};
    if (tcgetattr(fd, &got) != 0) return false;
    constexpr tcflag_t kMask = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
    return (got.c_cflag & kMask) == (wanted.c_cflag & kMask) &&
           cfgetospeed(&got) == cfgetospeed(&wanted);
}

// Puts back the settings a port had before we opened it, so a terminal is
// not left raw at another speed. Hang-up on close stays off: it would drop
// DTR and reset the gimbal. TCSANOW: draining first could wait for ever on a
// device that stopped reading.
void RestoreSettings(int fd, termios saved) {
    saved.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd, TCSANOW, &saved);
}

// The ports open in this process with the settings to put back, readable
// from a signal handler: a slot's settings are written before its descriptor
// is published, and the descriptor is withdrawn before it is closed.
struct OpenPortSettings {
    std::atomic<bool> claimed{false};
    std::atomic<int> fd{-1};
    termios saved{};
};
constexpr int kSettingsSlots = 256;
OpenPortSettings g_open_ports[kSettingsSlots];

void RememberSettings(int fd, const termios& saved) {
    for (OpenPortSettings& slot : g_open_ports) {
        bool expected = false;
        if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
        slot.saved = saved;
        slot.fd.store(fd, std::memory_order_release);
        return;
    }
    // More ports than slots: those are still restored by close.
}

void ForgetSettings(int fd) {
    for (OpenPortSettings& slot : g_open_ports) {
        if (slot.fd.load(std::memory_order_acquire) != fd) continue;
        slot.fd.store(-1, std::memory_order_release);
        slot.claimed.store(false, std::memory_order_release);
        return;
    }
}

// The errors with which a tty's read or write says its device is gone.
bool DeviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV;
}

}  // namespace

void RestoreOpenPortSettings() {
    for (OpenPortSettings& slot : g_open_ports) {
        const int fd = slot.fd.load(std::memory_order_acquire);
        if (fd >= 0) RestoreSettings(fd, slot.saved);
    }
}

// ------------------------------------------------------------------ _base_com

_base_com::_base_com() : _os(std::make_unique<os_port>()) {}

_base_com::~_base_com() {
    _base_com::close();
}

bool _base_com::open(std::string_view name, int baud) {
    if (name.empty()) {
        _error = {SerialErrc::invalid_name, 0, {}, "no port selected", {}};
        return false;
    }
    set_line_settings(baud, 8, 0, 0);
    _port = 0;
    _device = std::string(name);
    return open_port();
}

bool _base_com::is_open() const {
    return _os->handle.valid();
}

void _base_com::close() {
    if (!_os->handle) return;
    // The exclusive flag outlives this descriptor when someone else keeps the
    // tty open (a simulator's pseudo-terminal); without clearing it a later
    // open by a normal user would be refused.
    ioctl(_os->handle.get(), TIOCNXCL);
    if (_os->restore) {
        ForgetSettings(_os->handle.get());
        RestoreSettings(_os->handle.get(), _os->saved);
    }
    _os->restore = false;
    _os->handle.reset();
}

// ------------------------------------------------------------------ _asyn_com

_asyn_com::_asyn_com() = default;

_asyn_com::~_asyn_com() {
    _asyn_com::close();
}

bool _asyn_com::open_port() {
    if (is_open()) close();
    _error = {};

    if (std::string why = NotATerminalDevice(_device); !why.empty()) {
        _error = {SerialErrc::invalid_name, 0, std::move(why), {}, {}};
        return false;
    }
    UniqueFd device(::open(_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!device) {
        _error = OpenError(errno, _device);
        return false;
    }
    const int fd = device.get();
    termios saved{};
    bool changed = false;
    auto fail = [&](SerialError error) {
        if (changed) {
            RestoreSettings(fd, saved);
            ForgetSettings(fd);
        }
        _error = std::move(error);
        return false;
    };
    // flock keeps out programs that honour it (and root, which TIOCEXCL lets
    // through); TIOCEXCL keeps out every other open by a normal user.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return fail(OpenError(EWOULDBLOCK, _device));
    if (ioctl(fd, TIOCEXCL) != 0 && errno == EBUSY) return fail(OpenError(EBUSY, _device));

    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return fail(SetupError(errno, _device, SetupStep::line));
    saved = tio;
    if (!MakeTermios(_dcb, &tio)) return fail(SetupError(EINVAL, _device, SetupStep::line));
    // Remembered before the change, so that a signal that ends the program
    // from here on finds what to put back. A part of the request may have
    // taken even when the call failed.
    RememberSettings(fd, saved);
    changed = true;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail(SetupError(errno, _device, SetupStep::line));
    if (!SettingsTook(fd, tio)) return fail(SetupError(EINVAL, _device, SetupStep::line));

    // A pseudo-terminal has no modem lines (ENOTTY); it is still a port.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);

    if (tcflush(fd, TCIOFLUSH) != 0) return fail(SetupError(errno, _device, SetupStep::purge));

    UniqueFd write_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!write_wake) return fail(SetupError(errno, _device, SetupStep::buffers));
    _os->write_wake = std::move(write_wake);

    _lost = false;
    _os->handle = std::move(device);
    _os->saved = saved;
    _os->restore = true;
    return true;
}

int _asyn_com::read(std::uint8_t* buf, int capacity) {
    if (!is_open() || capacity <= 0) return 0;
    buf[0] = 0;
    if (lost()) return 0;
    ssize_t got;
    do {
        got = ::read(_os->handle.get(), buf, static_cast<std::size_t>(capacity - 1));
    } while (got < 0 && errno == EINTR);
    // EAGAIN: nothing queued; EIO or ENXIO: the device hung up.
    if (got < 0) {
        const int err = errno;
        if (DeviceGone(err)) device_lost(err, OsText(err));
    }
    if (got <= 0) return 0;
    buf[got] = 0;
    return static_cast<int>(got);
}

bool _asyn_com::write_at_once(const std::uint8_t* buf, int count, int& done) {
    const int err = WriteWhatFits(_os->handle.get(), buf, count, done);
    if (err == 0) return true;
    // A device gone records its own, fuller reason.
    const SerialError error = write_failure(err);
    if (error.code != SerialErrc::device_lost) _error = error;
    return false;
}

int _asyn_com::hand_over(const std::uint8_t* buf, int count,
                         std::chrono::steady_clock::time_point deadline, SerialError& error) {
    using Clock = std::chrono::steady_clock;
    const int fd = _os->handle.get();
    int done = 0;
    for (;;) {
        if (const int err = WriteWhatFits(fd, buf, count, done); err != 0) {
            error = write_failure(err);
            break;
        }
        if (done == count) break;
        // The driver's queue is full: wait until it takes more, or the time-out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            error = {SerialErrc::timed_out,
                     ETIMEDOUT,
                     _device + ": the device took no bytes for " +
                         std::to_string(_write_timeout.count()) + " ms",
                     {},
                     {}};
            break;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {_os->write_wake.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) {
            error = write_failure(errno);
            break;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) break;  // stop_writer: the port closes
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            error = write_failure(ENXIO);
            break;
        }
    }
    return done;
}

SerialError _asyn_com::write_failure(int err) {
    if (!DeviceGone(err)) return {SerialErrc::io_error, err, _device + ": " + OsText(err), {}, {}};
    device_lost(err, OsText(err));
    return {SerialErrc::device_lost, err, _device + ": " + OsText(err), {}, {}};
}

void _asyn_com::wake_writer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(_os->write_wake.get(), &one, sizeof one);
}

// ----------------------------------------------------------------- _thread_com

_thread_com::_thread_com() = default;

_thread_com::~_thread_com() {
    _thread_com::close();
}

bool _thread_com::open_port() {
    if (!_asyn_com::open_port()) return false;
    _os->wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!_os->wake) {
        const int err = errno;
        _base_com::close();
        _error = {SerialErrc::watcher_failed, err, _device + ": " + OsText(err), {}, {}};
        return false;
    }
    {
        std::lock_guard lock(_ack_mutex);
        _acknowledged = true;
    }
    _run = true;
    try {
        _thread_handle = std::jthread(&_thread_com::comm_watcher, this);
    } catch (const std::system_error& e) {
        _run = false;
        _os->wake.reset();
        _base_com::close();
        _error = {SerialErrc::watcher_failed, e.code().value(), e.what(), {}, {}};
        return false;
    }
    return true;
}

void _thread_com::close() {
    if (!is_open()) return;
    {
        std::lock_guard lock(_ack_mutex);
        _run = false;
    }
    _ack_cv.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(_os->wake.get(), &one, sizeof one);
    // The watcher only ever blocks in poll() or on _ack_cv, and both were
    // just woken, so the join takes microseconds, well within kWatcherStop.
    _thread_handle = {};
    _os->wake.reset();
    _asyn_com::close();
}

void _thread_com::comm_watcher() {
    while (_run) {
        pollfd fds[2] = {{_os->handle.get(), POLLIN, 0}, {_os->wake.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (!_run) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] const ssize_t n = ::read(_os->wake.get(), &value, sizeof value);
            continue;
        }
        // A hung-up tty also reports POLLIN; look at the hang-up first.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            device_lost(ENXIO, OsText(ENXIO));
            break;
        }
        if (fds[0].revents & POLLIN) {
            {
                std::lock_guard lock(_ack_mutex);
                _acknowledged = false;
            }
            notify_received();
            // poll() is level-triggered: wait until the other thread has read.
            std::unique_lock lock(_ack_mutex);
            _ack_cv.wait(lock, [this] { return _acknowledged || !_run; });
        }
    }
}

}  // namespace gimbal
