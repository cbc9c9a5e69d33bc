// The members of the serial classes that do not depend on the platform; each
// platform's back end (com_class_posix.cpp, com_class_win32.cpp) holds the rest.
#include "core/serial/com_class.h"

#include <system_error>
#include <utility>

namespace gimbal {

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<_thread_com>();
}

bool _base_com::set_line_settings(int baud, int byte_size, int parity, int stop_bits) {
    _dcb = {baud, byte_size, parity, stop_bits};
    return true;
}

void _asyn_com::device_lost(int os_error, const std::string& os_text) {
    // The exchange lets only the first report through, so a loss noticed in several places is
    // announced once.
    if (_lost.exchange(true)) return;
    _error = {SerialErrc::device_lost,
              os_error,
              _device + ": the device went away (unplugged or switched off): " + os_text +
                  " (system error " + std::to_string(os_error) + ")",
              {},
              {}};
    notify_lost();
}

// ------------------------------------------------------------ write queue

int _asyn_com::write(const std::uint8_t* buf, int count) {
    if (!is_open() || count <= 0) return 0;
    std::lock_guard lock(_write_mutex);
    if (lost()) return 0;
    int done = 0;
    // Bytes may go straight to the driver only while nothing waits before them.
    if (_write_state != WriteStatus::pending) {
        // This also clears an earlier failure, so write_status has to be asked before the next
        // write.
        _write_state = WriteStatus::idle;
        if (!write_at_once(buf, count, done)) return done;
        if (done == count) return count;
    }
    // The time-out runs from the first byte put into an empty queue; writes that join later do not
    // extend it.
    if (_queue.empty()) _queue_since = std::chrono::steady_clock::now();
    _queue.insert(_queue.end(), buf + done, buf + count);
    if (!start_writer()) {
        // Without a writer nothing would drain the queue. If the driver took 40 of 100 bytes, the
        // caller gets 40 here, but 100 once the other 60 are queued.
        _queue.clear();
        return done;
    }
    _write_state = WriteStatus::pending;
    _write_cv.notify_one();
    return count;
}

WriteStatus _asyn_com::write_status() {
    std::lock_guard lock(_write_mutex);
    // The writer thread leaves its error in _write_error; it is copied to _error here, on the
    // caller's thread.
    if (_write_state == WriteStatus::failed) _error = _write_error;
    return _write_state;
}

bool _asyn_com::start_writer() {
    if (_writer.joinable()) return true;
    try {
        _writer = std::jthread(&_asyn_com::write_queue_run, this);
    } catch (const std::system_error& e) {
        _error = {SerialErrc::watcher_failed,
                  e.code().value(),
                  _device + ": the writer thread could not be started: " + e.what(),
                  {},
                  {}};
        return false;
    }
    return true;
}

void _asyn_com::stop_writer() {
    {
        std::lock_guard lock(_write_mutex);
        if (!_writer.joinable()) return;
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        _writer_stop = true;
    }
    _write_cv.notify_all();
    wake_writer();
    // Assigning an empty jthread joins the old one. The mutex must be free meanwhile, because the
    // writer takes it again after hand_over.
    _writer = {};
    std::lock_guard lock(_write_mutex);
    _writer_stop = false;
    _queue.clear();
    _batch.clear();
    _write_state = WriteStatus::idle;
}

void _asyn_com::write_queue_run() {
    std::unique_lock lock(_write_mutex);
    for (;;) {
        _write_cv.wait(lock, [this] { return _writer_stop || !_queue.empty(); });
        if (_writer_stop) return;
        // Writes made meanwhile gather in the emptied queue; both buffers keep
        // their capacity, so a steady run allocates nothing.
        _batch.swap(_queue);
        const auto deadline = _queue_since + _write_timeout;
        const int size = static_cast<int>(_batch.size());
        // The batch is written without the mutex, so write() can go on queueing during a slow
        // transfer.
        lock.unlock();
        SerialError error;
        const int taken = hand_over(_batch.data(), size, deadline, error);
        lock.lock();
        _batch.clear();
        if (_writer_stop) return;
        if (taken < size) {
            _queue.clear();
            _write_error = std::move(error);
            _write_state = WriteStatus::failed;
        } else if (_queue.empty()) {
            _write_state = WriteStatus::idle;
        } else {
            // More bytes arrived meanwhile: the state stays pending and no notification goes out
            // until the queue is empty or a transfer fails.
            continue;
        }
        // Released for the call, as a receiver that calls write or write_status needs this mutex.
        lock.unlock();
        notify_written();
        lock.lock();
    }
}

void _asyn_com::close() {
    // The writer ends first, since hand_over may still be using the port.
    stop_writer();
    _base_com::close();
}

void _thread_com::notify_written() {
    // The pointer is loaded once, so the one tested is the one called even if set_notify_window
    // changes it in between.
    if (SerialNotify* notify = _notify.load()) notify->notify_written(_port);
}

void _thread_com::notify_lost() {
    if (SerialNotify* notify = _notify.load()) notify->notify_hangup(_port);
}

int _thread_com::read(std::uint8_t* buf, int capacity) {
    const int got = _asyn_com::read(buf, capacity);
    {
        std::lock_guard lock(_ack_mutex);
        // Set even when the read returned nothing, so an empty read also releases a thread waiting
        // on _ack_cv.
        _acknowledged = true;
    }
    _ack_cv.notify_all();
    return got;
}

void _thread_com::set_notify_window(SerialNotify* notify) {
    {
        std::lock_guard lock(_ack_mutex);
        _notify = notify;
        // A notification that went nowhere (no window yet) is sent again.
        _acknowledged = true;
    }
    _ack_cv.notify_all();
}

void _thread_com::notify_received() {
    if (SerialNotify* notify = _notify.load()) notify->notify_received(_port);
}

}  // namespace gimbal
