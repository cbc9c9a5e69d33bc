#pragma once
// The serial port as the rest of the tool uses it. `_thread_com` is the real
// one; tests put an in-memory port in its place.
//
// Threads: open, close, read and set_notify_window are called on the
// user-interface thread only, and so is write_status. write may also be
// called from other threads: writes are safe against each other, not against
// open or close. The notification callbacks run on the port's own watcher or
// writer thread (or, for the hang-up, inside the read or write that met it)
// and must only hand the event over (post it).
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/serial/serial_error.h"

namespace gimbal {

class SerialNotify {
  public:
    virtual ~SerialNotify() = default;
    // Bytes are waiting (WM_SERIAL_DATA). The watcher does not report again
    // until read() has been called, so a notification is never repeated while
    // the user-interface thread has not caught up.
    virtual void notify_received(int port) = 0;
    // The device went away (cable pulled, far end of a pseudo-terminal closed).
    // Sent once per open. The watcher ends; the port stays open until close(),
    // and read and write return 0 until then.
    virtual void notify_hangup(int port) = 0;
    // Bytes that waited in the port's write queue are all taken by the
    // driver now, or the port gave up on them: write_status() says which.
    // Comes only after a write that returned with bytes still queued.
    virtual void notify_written(int port) = 0;
};

// What became of the bytes handed to write.
enum class WriteStatus {
    idle,     // the driver has taken all of them
    pending,  // some wait in the port's queue for the driver to take them
    failed,   // the port gave up on them (write time-out, system error, device
              // gone) and dropped its queue; last_error() says why
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Opens the named port at `baud`, 8N1, raw, no flow control, DTR and RTS
    // off. Opening an open port closes it first. On failure last_error() says why.
    virtual bool open(std::string_view name, int baud) = 0;
    // Stops the watcher (within 100 ms) and releases the device. No effect when closed.
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Returns at once with what is queued: 0 .. capacity - 1 bytes, and
    // buf[result] = 0. Returns 0 on a closed port.
    virtual int read(std::uint8_t* buf, int capacity) = 0;
    // Takes the bytes over and returns at once: the driver takes what it can
    // now, the rest waits in the port's queue and goes out as the driver
    // takes more, never blocking the caller. Writes keep their order and
    // never mix. Returns `count` when the bytes are taken over (write_status
    // says whether the driver has them yet); less on a failure met at once,
    // and last_error() says why; 0 on a closed port.
    virtual int write(const std::uint8_t* buf, int count) = 0;
    // Bytes not taken within the write time-out of their write make the port
    // give up: failed, until the next write starts afresh.
    virtual WriteStatus write_status() = 0;
    virtual void set_notify_window(SerialNotify* notify) = 0;
    virtual const SerialError& last_error() const = 0;
};

// The platform's own serial port: the native back end's _thread_com, or in
// the browser the port the page opened.
std::unique_ptr<SerialPort> MakeSystemSerialPort();

}  // namespace gimbal
