#pragma once
// The serial port as the rest of the tool uses it. `_thread_com` is the real
// one; tests put an in-memory port in its place.
//
// Threads: open, close, read and set_notify_window are called on the
// user-interface thread only. write may also be called from other threads:
// writes are safe against each other, not against open or close. The
// notification callbacks run on the port's own watcher thread (or, for the
// hang-up, inside the read or write that met it) and must only hand the event
// over (post it).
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
    // Hands all `count` bytes to the system before it returns, or gives up on
    // an error or after the write time-out. Returns the bytes accepted; 0 on a
    // closed port. Less than `count` is a failure, and last_error() says why.
    virtual int write(const std::uint8_t* buf, int count) = 0;
    virtual void set_notify_window(SerialNotify* notify) = 0;
    virtual const SerialError& last_error() const = 0;
};

// The platform's own serial port: the native back end's _thread_com, or in
// the browser the port the page opened.
std::unique_ptr<SerialPort> MakeSystemSerialPort();

}  // namespace gimbal
