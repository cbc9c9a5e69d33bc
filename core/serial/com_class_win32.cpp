// The serial port classes on the Win32 communications interface. The device
// is opened for overlapped I/O; reads, writes and the watcher's event wait
// each have their own OVERLAPPED record and event.
#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "core/runtime/timing.h"
#include "core/serial/com_class.h"
#include "core/serial/gone_rule.h"
#include "core/serial/port_name.h"
#include "core/serial/unique_handle_win32.h"

// Last: windows.h makes macros of names the tool's headers use (LANG_ENGLISH).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace gimbal {
namespace {

// An OVERLAPPED record with its manual-reset event. The watcher's record also
// carries the event close() sets to end the wait without relying on the
// driver to complete WaitCommEvent when the mask changes.
struct overlapped_record {
    OVERLAPPED o{};
    UniqueHandle event;
    UniqueHandle stop;

    explicit overlapped_record(bool with_stop)
        : event(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          stop(with_stop ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr) {
        o.hEvent = event.get();
    }
    overlapped_record(const overlapped_record&) = delete;
    overlapped_record& operator=(const overlapped_record&) = delete;

    bool ready(bool with_stop) const { return event.valid() && (!with_stop || stop.valid()); }
    void rearm() {
        o = OVERLAPPED{};
        o.hEvent = event.get();
        ResetEvent(o.hEvent);
    }
};

}  // namespace

struct _base_com::os_port {
    UniqueHandle handle;  // empty while closed
    overlapped_record ro{false};
    overlapped_record wo{true};    // the writer's; its stop event ends a wait on close
    overlapped_record wait{true};  // the watcher's
};

namespace {

// How long past its time-out a write may still run before the writer ends it.
constexpr DWORD kWriteBackstopMs = 1000;

HANDLE Native(const UniqueHandle& handle) {
    return handle.valid() ? handle.get() : INVALID_HANDLE_VALUE;
}

// A device that has gone away fails every call with one of these; anything
// else (a purge's abort, a line error) passes.
bool DeviceGone(DWORD err) {
    switch (err) {
        case ERROR_ACCESS_DENIED:  // what a removed USB serial adapter answers
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_READY:
        case ERROR_BROKEN_PIPE:
            return true;
        default:
            return false;
    }
}

constexpr DWORD kGoneLookMs = 20;

// A "gone" code that repeats on every look, kGoneLookMs apart. `stop`, if
// given, ends the looks early.
bool GoneForGood(HANDLE handle, DWORD err, HANDLE stop) {
    if (!DeviceGone(err)) return false;
    return ConfirmedGone(
        [stop] {
            if (stop == nullptr) {
                Sleep(kGoneLookMs);
                return true;
            }
            return WaitForSingleObject(stop, kGoneLookMs) != WAIT_OBJECT_0;
        },
        [handle] {
            DWORD errors = 0;
            COMSTAT status{};
            return !ClearCommError(handle, &errors, &status) && DeviceGone(GetLastError());
        });
}

std::string OsText(DWORD err) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr) {
        result.assign(text, length);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                                   result.back() == ' ' || result.back() == '.'))
            result.pop_back();
    }
    if (text != nullptr) LocalFree(text);
    if (result.empty()) result = "system error " + std::to_string(err);
    return result;
}

// The name a user knows: COM10, not \\.\COM10.
std::string UserName(int port) {
    return "COM" + std::to_string(port);
}

SerialError OpenError(DWORD err, int port) {
    SerialError error;
    error.os_errno = static_cast<int>(err);
    error.os_text = UserName(port) + ": " + OsText(err);
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            error.code = SerialErrc::no_such_device;
            error.hint = "the device is not connected; press Search Serial to refresh the list";
            break;
        // A COM port held by another program answers "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            error.code = SerialErrc::busy;
            error.hint = "another program holds the port; close it and try again";
            break;
        default:
            error.code = SerialErrc::io_error;
            break;
    }
    return error;
}

SerialError SetupError(DWORD err, int port, SetupStep step) {
    SerialError error;
    error.code = SerialErrc::setup_failed;
    error.os_errno = static_cast<int>(err);
    error.os_text = UserName(port) + ": " + OsText(err);
    error.setup_step = step;
    return error;
}

// 115200 8N1, and every other field zero: no parity check, no CTS/DSR flow
// control, DTR and RTS held off, no XON/XOFF, no error or null handling.
DCB MakeDcb(const line_settings& line) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = static_cast<DWORD>(line.baud);
    dcb.ByteSize = static_cast<BYTE>(line.byte_size);
    dcb.Parity = static_cast<BYTE>(line.parity);
    dcb.StopBits = static_cast<BYTE>(line.stop_bits);
    dcb.fBinary = TRUE;  // Windows supports binary mode only; it is implied either way
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    return dcb;
}

// A read returns at once with what is queued; a write may take 5 s.
COMMTIMEOUTS MakeTimeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(timing::kWriteTimeout.count());
    return timeouts;
}

}  // namespace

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
    const std::optional<int> port = ParseComPort(name);
    if (!port) {
        _error = {SerialErrc::invalid_name,
                  0,
                  {},
                  "'" + std::string(name) + "' is not a port name of the form COMn",
                  {}};
        return false;
    }
    const std::optional<std::string> device = WindowsDeviceName(*port);
    if (!device) {
        _error = {SerialErrc::invalid_name,
                  0,
                  {},
                  "COM" + std::to_string(*port) + " is not a port number from 1 to 1024",
                  {}};
        return false;
    }
    set_line_settings(baud, 8, 0, 0);
    _port = *port;
    _device = *device;
    return open_port();
}

bool _base_com::is_open() const {
    return _os->handle.valid();
}

void _base_com::close() {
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
    if (!_os->ro.ready(false) || !_os->wo.ready(true)) {
        const DWORD err = GetLastError();
        _error = {SerialErrc::io_error,
                  static_cast<int>(err),
                  UserName(_port) + ": " + OsText(err),
                  {},
                  {}};
        return false;
    }

    UniqueHandle device(CreateFileA(_device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED,
                                    nullptr));
    if (!device) {
        _error = OpenError(GetLastError(), _port);
        return false;
    }
    const HANDLE handle = device.get();
    _os->handle = std::move(device);
    _lost = false;
    ResetEvent(_os->wo.stop.get());
    auto fail = [&](SetupStep step) {
        const SerialError error = SetupError(GetLastError(), _port, step);
        close();
        _error = error;
        return false;
    };

    if (!SetupComm(handle, _in_queue_size, _out_queue_size)) return fail(SetupStep::buffers);
    DCB dcb = MakeDcb(_dcb);
    if (!SetCommState(handle, &dcb)) return fail(SetupStep::line);
    COMMTIMEOUTS timeouts = MakeTimeouts();
    if (!SetCommTimeouts(handle, &timeouts)) return fail(SetupStep::timeouts);
    if (!PurgeComm(handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return fail(SetupStep::purge);
    return true;
}

int _asyn_com::read(std::uint8_t* buf, int capacity) {
    if (!is_open() || capacity <= 0) return 0;
    buf[0] = 0;
    if (lost()) return 0;
    const HANDLE handle = Native(_os->handle);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status)) {
        const DWORD err = GetLastError();
        if (GoneForGood(handle, err, nullptr)) device_lost(static_cast<int>(err), OsText(err));
        return 0;
    }
    if (errors != 0) {
        // A line error: what is queued cannot be trusted.
        PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR);
        return 0;
    }
    if (status.cbInQue == 0) return 0;
    const DWORD wanted = std::min<DWORD>(static_cast<DWORD>(capacity - 1), status.cbInQue);
    _os->ro.rearm();
    DWORD got = 0;
    if (!ReadFile(handle, buf, wanted, &got, &_os->ro.o)) {
        got = 0;
        // Only queued bytes are asked for and the time-outs return at once,
        // so a pending read finishes without waiting for the line; wait for
        // it all the same, since the buffer is the caller's local array.
        DWORD err = GetLastError();
        if (err == ERROR_IO_PENDING)
            err = GetOverlappedResult(handle, &_os->ro.o, &got, TRUE) ? ERROR_SUCCESS
                                                                      : GetLastError();
        if (err != ERROR_SUCCESS) {
            got = 0;
            if (GoneForGood(handle, err, nullptr)) device_lost(static_cast<int>(err), OsText(err));
        }
    }
    buf[got] = 0;
    return static_cast<int>(got);
}

bool _asyn_com::write_at_once(const std::uint8_t*, int, int&) {
    // An overlapped write must keep its buffer until it ends, and the
    // caller's is free again on return: every write goes through the queue.
    return true;
}

int _asyn_com::hand_over(const std::uint8_t* buf, int count,
                         std::chrono::steady_clock::time_point deadline, SerialError& error) {
    const HANDLE handle = Native(_os->handle);
    const HANDLE stop = _os->wo.stop.get();
    auto fail = [&](SerialErrc code, DWORD err) {
        error = {code, static_cast<int>(err), UserName(_port) + ": " + OsText(err), {}, {}};
    };
    // One WriteFile of what is left; false when close() ended the wait.
    auto write_once = [&](const std::uint8_t* from, DWORD size, DWORD& written, DWORD& err) {
        written = 0;
        err = ERROR_SUCCESS;
        DWORD errors = 0;
        if (!ClearCommError(handle, &errors, nullptr)) {
            err = GetLastError();
            if (DeviceGone(err)) return true;
            err = ERROR_SUCCESS;
        } else if (errors != 0) {
            PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
        }
        _os->wo.rearm();
        if (WriteFile(handle, from, size, &written, &_os->wo.o)) return true;
        err = GetLastError();
        if (err != ERROR_IO_PENDING) return true;
        // The driver's write time-out ends the write; the wait's own limit is
        // a backstop for a driver that does not keep it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const DWORD limit =
            static_cast<DWORD>(std::max<long long>(left.count(), 0)) + kWriteBackstopMs;
        const HANDLE events[2] = {_os->wo.o.hEvent, stop};
        const DWORD woke = WaitForMultipleObjects(2, events, FALSE, limit);
        if (woke != WAIT_OBJECT_0) CancelIoEx(handle, &_os->wo.o);
        err = GetOverlappedResult(handle, &_os->wo.o, &written, TRUE) ? ERROR_SUCCESS
                                                                      : GetLastError();
        if (woke == WAIT_OBJECT_0 + 1) return false;
        if (err == ERROR_OPERATION_ABORTED) err = ERROR_SUCCESS;  // the backstop ended it
        return true;
    };

    int done = 0;
    for (;;) {
        DWORD written = 0;
        DWORD err = ERROR_SUCCESS;
        const bool open = write_once(buf + done, static_cast<DWORD>(count - done), written, err);
        done += static_cast<int>(written);
        if (!open) return done;  // closing
        if (err == ERROR_SUCCESS) break;
        if (GoneForGood(handle, err, stop)) {
            device_lost(static_cast<int>(err), OsText(err));
            fail(SerialErrc::device_lost, err);
            return done;
        }
        // A passing failure: the rest goes again while the write's time lasts.
        if (done == count) return done;
        if (std::chrono::steady_clock::now() >= deadline ||
            WaitForSingleObject(stop, kGoneLookMs) == WAIT_OBJECT_0) {
            fail(SerialErrc::io_error, err);
            return done;
        }
    }
    if (done < count) {
        // The write time-out ended the write with part of it handed over.
        error = {SerialErrc::timed_out,
                 static_cast<int>(ERROR_TIMEOUT),
                 UserName(_port) + ": the device took no bytes for " +
                     std::to_string(_write_timeout.count()) + " ms",
                 {},
                 {}};
    }
    return done;
}

void _asyn_com::wake_writer() {
    SetEvent(_os->wo.stop.get());
}

// ----------------------------------------------------------------- _thread_com

_thread_com::_thread_com() = default;

_thread_com::~_thread_com() {
    _thread_com::close();
}

bool _thread_com::open_port() {
    if (!_asyn_com::open_port()) return false;
    if (!_os->wait.ready(true)) {
        const DWORD err = GetLastError();
        _base_com::close();
        _error = {SerialErrc::watcher_failed,
                  static_cast<int>(err),
                  UserName(_port) + ": " + OsText(err),
                  {},
                  {}};
        return false;
    }
    ResetEvent(_os->wait.stop.get());
    {
        std::lock_guard lock(_ack_mutex);
        _acknowledged = true;
    }
    _run = true;
    try {
        _thread_handle = std::jthread(&_thread_com::comm_watcher, this);
    } catch (const std::system_error& e) {
        _run = false;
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
    // Changing the mask completes a pending WaitCommEvent on Windows; the stop
    // event ends the wait even where the driver does not.
    SetCommMask(Native(_os->handle), 0);
    SetEvent(_os->wait.stop.get());
    // The watcher blocks only on the two events or on _ack_cv, all of which
    // were just signalled, so it ends well within kWatcherStop.
    _thread_handle = {};
    _asyn_com::close();
}

void _thread_com::comm_watcher() {
    const HANDLE handle = Native(_os->handle);
    if (!SetCommMask(handle, EV_RXCHAR | EV_ERR)) return;  // open, but without notifications
    // Set when a call failed in a way that waiting again would only repeat.
    DWORD gone = ERROR_SUCCESS;
    // A failure that names no lost device may pass (a driver busy with a
    // write, a line state being changed): look again a little later, and
    // call the device lost only when it keeps failing for a second.
    constexpr DWORD kRetryMs = 10;
    constexpr int kRetries = 100;
    int failures = 0;
    const auto failed = [&](DWORD err) {
        if (DeviceGone(err) ? GoneForGood(handle, err, _os->wait.stop.get())
                            : ++failures >= kRetries) {
            gone = err;
            return true;
        }
        return WaitForSingleObject(_os->wait.stop.get(), kRetryMs) == WAIT_OBJECT_0;
    };
    while (_run) {
        // Bytes can be queued without a fresh EV_RXCHAR: they came before the
        // wait was armed, or a read left some behind. Look before waiting.
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle, &errors, &status)) {
            if (failed(GetLastError())) break;
            continue;
        }
        // The device answered: only failures in a row count.
        failures = 0;
        if (status.cbInQue > _notify_threshold) {
            {
                std::lock_guard lock(_ack_mutex);
                _acknowledged = false;
            }
            notify_received();
            // Wait until the user-interface thread has read, so one batch of
            // bytes is announced once.
            std::unique_lock lock(_ack_mutex);
            _ack_cv.wait(lock, [this] { return _acknowledged || !_run; });
            continue;
        }

        DWORD mask = 0;
        _os->wait.rearm();
        if (!WaitCommEvent(handle, &mask, &_os->wait.o)) {
            const DWORD err = GetLastError();
            if (err != ERROR_IO_PENDING) {
                if (failed(err)) break;
                continue;
            }
            const HANDLE events[2] = {_os->wait.o.hEvent, _os->wait.stop.get()};
            const DWORD woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            DWORD unused = 0;
            if (woke != WAIT_OBJECT_0) {
                // Stopped: take back the pending wait before the handle closes.
                CancelIoEx(handle, &_os->wait.o);
                GetOverlappedResult(handle, &_os->wait.o, &unused, TRUE);
                break;
            }
            if (!GetOverlappedResult(handle, &_os->wait.o, &unused, FALSE)) {
                const DWORD result = GetLastError();
                if (result == ERROR_OPERATION_ABORTED) continue;  // the mask was changed
                if (failed(result)) break;
                continue;
            }
        }
        failures = 0;
        // EV_ERR: clear the error state so the driver goes on; EV_RXCHAR is
        // looked at on the next pass.
        if (mask & EV_ERR) ClearCommError(handle, &errors, nullptr);
    }
    // A failure while closing is the close's doing, not the device's.
    if (gone != ERROR_SUCCESS && _run) device_lost(static_cast<int>(gone), OsText(gone));
}

}  // namespace gimbal
