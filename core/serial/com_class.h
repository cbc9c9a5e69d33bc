#pragma once
// The serial port class family:
//   _base_com    port identity, line settings, queue sizes, time-outs; open and close
//   _asyn_com    the device opened for non-blocking I/O; read and write
//   _thread_com  adds the watcher thread that reports waiting bytes
// One source file per platform implements it (com_class_posix.cpp,
// com_class_win32.cpp); the build picks the file.
//
// Threads: every member function is for the user-interface thread, except
// comm_watcher and notify_received, which run on the watcher thread. The
// watcher reads only _handle, _run, _notify and _port; _run and _notify are
// atomic, and _handle changes only after the watcher has ended.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/serial/serial_port.h"

namespace gimbal {

#ifdef _WIN32
using native_handle_t = void*;
#else
using native_handle_t = int;
#endif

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

    // Opens COMn (n = port, 1 .. 1024) at `baud`; false outside that range.
    bool open(int port, int baud);
    // Opens a port by name: a device path on Linux, "COMn" on Windows.
    bool open(std::string_view name, int baud) override;
    bool is_open() const override;
    // Always true; takes effect at the next open.
    bool set_line_settings(int baud, int byte_size, int parity, int stop_bits);
    void close() override;
    const SerialError& last_error() const override { return _error; }

  protected:
    virtual bool open_port() = 0;

    int _port = 0;            // the n of COMn; 0 for a port opened by path
    std::string _device;      // the device name passed to the system
    native_handle_t _handle;  // closed: -1 (POSIX) or INVALID_HANDLE_VALUE
    line_settings _dcb;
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

    std::mutex _write_mutex;  // a write never starts while another is unfinished
#ifdef _WIN32
    struct overlapped_record;
    overlapped_record* _ro = nullptr;
    overlapped_record* _wo = nullptr;
#endif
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
    void comm_watcher();

    std::thread _thread_handle;
    std::atomic<SerialNotify*> _notify{nullptr};
    std::uint32_t _notify_threshold = 0;
    std::atomic<bool> _run{false};
    // The watcher waits here after a notification until read() is called,
    // so it never spins while the user-interface thread has bytes to fetch.
    std::mutex _ack_mutex;
    std::condition_variable _ack_cv;
    bool _acknowledged = true;
#ifdef _WIN32
    overlapped_record* _wait_o = nullptr;
#else
    int _wake_fd = -1;  // eventfd that ends the watcher's poll on close
#endif
};

}  // namespace gimbal
