#pragma once
// The serial port class family:
//   _base_com    port identity, line settings, queue sizes, time-outs; open and close
//   _asyn_com    the device opened for non-blocking I/O; read and write
//   _thread_com  adds the watcher thread that reports waiting bytes
// One source file per platform implements it (com_class_posix.cpp,
// com_class_win32.cpp); the build picks the file.
//
// Threads: every member function is for the user-interface thread, except
// comm_watcher and notify_received, which run on the watcher thread, and
// write, which other threads may call too: writes are safe against each
// other (one write's bytes never mix with another's), but not against open
// or close, which must not run while a write on another thread is unfinished.
// The watcher reads only the device handle, _run, _notify, _lost and _port;
// _run, _notify and _lost are atomic, and the handle changes only after the
// watcher has ended.
//
// Every failure is a SerialErrc in last_error() with the system's own text;
// no caller looks at errno or GetLastError. When the device goes away (the
// watcher sees the hang-up, or a read or a write fails for good), last_error()
// says device_lost, read and write return 0 at once, and the notify window
// hears notify_hangup exactly once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/runtime/timing.h"
#include "core/serial/serial_port.h"

namespace gimbal {

// What SetCommState or tcsetattr receives.
struct line_settings {
    int baud = 0;
    int byte_size = 0;
    int parity = 0;     // 0: none
    int stop_bits = 0;  // 0: one stop bit
};

class _base_com : public SerialPort {
  public:
    _base_com();
    ~_base_com() override;
    _base_com(const _base_com&) = delete;
    _base_com& operator=(const _base_com&) = delete;

    // Opens a port by name: a device path on Linux, "COMn" (n = 1 .. 1024)
    // on Windows.
    bool open(std::string_view name, int baud) override;
    bool is_open() const override;
    // Always true; takes effect at the next open.
    bool set_line_settings(int baud, int byte_size, int parity, int stop_bits);
    // How long a write may wait for the driver to take its bytes before it
    // gives up and returns the count handed over. Takes effect at the next open.
    void set_write_timeout(std::chrono::milliseconds timeout) { _write_timeout = timeout; }
    void close() override;
    const SerialError& last_error() const override { return _error; }

  protected:
    virtual bool open_port() = 0;
    // The system's handles and I/O records; each platform's file defines it.
    struct os_port;

    int _port = 0;        // the n of COMn; 0 for a port opened by path
    std::string _device;  // the device name passed to the system
    std::unique_ptr<os_port> _os;
    line_settings _dcb;
    std::chrono::milliseconds _write_timeout = timing::kWriteTimeout;
    std::uint32_t _in_queue_size = 8192;
    std::uint32_t _out_queue_size = 8192;
    SerialError _error;
};

class _asyn_com : public _base_com {
  public:
    _asyn_com();
    ~_asyn_com() override;

    int read(std::uint8_t* buf, int capacity) override;
    int write(const std::uint8_t* buf, int count) override;
    void set_notify_window(SerialNotify*) override {}

  protected:
    bool open_port() override;
    // The device went away: records why (the system's code and text), once,
    // and tells notify_lost. Any thread; the first caller wins.
    void device_lost(int os_error, const std::string& os_text);
    virtual void notify_lost() {}
    bool lost() const { return _lost.load(); }

    std::mutex _write_mutex;  // a write never starts while another is unfinished
    std::atomic<bool> _lost{false};
};

class _thread_com : public _asyn_com {
  public:
    _thread_com();
    ~_thread_com() override;

    int read(std::uint8_t* buf, int capacity) override;
    void set_notify_window(SerialNotify* notify) override;
    void close() override;

  protected:
    bool open_port() override;
    virtual void notify_received();
    void notify_lost() override;
    void comm_watcher();

    std::jthread _thread_handle;
    std::atomic<SerialNotify*> _notify{nullptr};
    std::uint32_t _notify_threshold = 0;
    std::atomic<bool> _run{false};
    // The watcher waits here after a notification until read() is called,
    // so it never spins while the user-interface thread has bytes to fetch.
    std::mutex _ack_mutex;
    std::condition_variable _ack_cv;
    bool _acknowledged = true;
};

}  // namespace gimbal
