#pragma once
// The serial port class family:
//   _base_com    port identity, line settings, queue sizes, time-outs; open and close
//   _asyn_com    the device opened for non-blocking I/O; read and write
//   _thread_com  adds the watcher thread that reports waiting bytes
// One source file per platform implements it (com_class_posix.cpp,
// com_class_win32.cpp); the build picks the file.
//
// Threads: every member function is for the user-interface thread, except
// comm_watcher and notify_received, which run on the watcher thread,
// write_queue_run, which runs on the writer thread, and write, which other
// threads may call too: writes are safe against each other (one write's
// bytes never mix with another's), but not against open or close.
//
// Writes never block: what the driver does not take at once waits in the
// port's write queue, and a writer thread (started the first time a write
// has to wait) hands it over as the driver takes bytes, then reports through
// notify_written. Bytes the driver has not taken within the write time-out
// of their write make the port give up on the queue.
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
#include <vector>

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
    // How long the driver may take to take a write's bytes before the port
    // gives up on them. Takes effect at the next open.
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
    WriteStatus write_status() override;
    void set_notify_window(SerialNotify*) override {}
    // Stops the writer thread (dropping what waits) and closes.
    void close() override;

  protected:
    bool open_port() override;
    // The writer thread: hands the queue to the driver batch by batch.
    void write_queue_run();
    // Starts the writer thread unless it runs; false (with _error set) when
    // it cannot be started. Called with _write_mutex held.
    bool start_writer();
    // Ends the writer thread; what waits in the queue is dropped.
    void stop_writer();
    // Hands to the driver what it takes at once of `count` bytes, counted in
    // `done`; false on a failure (last_error says why). Each platform defines it.
    bool write_at_once(const std::uint8_t* buf, int count, int& done);
    // Hands `count` bytes to the driver, waiting for it to take them until
    // `deadline` or until stop_writer; returns the bytes taken, and on a
    // failure sets `error`. Writer thread only; each platform defines it.
    int hand_over(const std::uint8_t* buf, int count,
                  std::chrono::steady_clock::time_point deadline, SerialError& error);
    // Wakes a hand_over in progress so that it returns at once.
    void wake_writer();
    // A write's failure with the system's code `err` (POSIX); a code that means the
    // device is gone also marks it lost.
    SerialError write_failure(int err);
    virtual void notify_written() {}
    // The device went away: records why (the system's code and text), once,
    // and tells notify_lost. Any thread; the first caller wins.
    void device_lost(int os_error, const std::string& os_text);
    virtual void notify_lost() {}
    bool lost() const { return _lost.load(); }

    // Guards the queue, the write state and the writer's stop flag.
    std::mutex _write_mutex;
    std::condition_variable _write_cv;
    std::vector<std::uint8_t> _queue;  // bytes not yet handed to the writer
    std::vector<std::uint8_t> _batch;  // the writer's bytes in hand
    // When the oldest write in _queue was made: its time-out runs from then.
    std::chrono::steady_clock::time_point _queue_since{};
    WriteStatus _write_state = WriteStatus::idle;
    SerialError _write_error;  // why the writer gave up, for write_status
    bool _writer_stop = false;
    std::jthread _writer;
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
    void notify_written() override;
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
