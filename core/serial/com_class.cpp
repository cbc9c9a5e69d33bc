// The members of the serial classes that do not depend on the platform; each
// platform's back end (com_class_posix.cpp, com_class_win32.cpp) holds the rest.
#include "core/serial/com_class.h"

namespace gimbal {

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<_thread_com>();
}

bool _base_com::set_line_settings(int baud, int byte_size, int parity, int stop_bits) {
    _dcb = {baud, byte_size, parity, stop_bits};
    return true;
}

void _asyn_com::device_lost(int os_error, const std::string& os_text) {
    if (_lost.exchange(true)) return;
    _error = {SerialErrc::device_lost,
              os_error,
              _device + ": the device went away (unplugged or switched off): " + os_text +
                  " (system error " + std::to_string(os_error) + ")",
              {},
              {}};
    notify_lost();
}

void _thread_com::notify_lost() {
    if (SerialNotify* notify = _notify.load()) notify->notify_hangup(_port);
}

int _thread_com::read(std::uint8_t* buf, int capacity) {
    const int got = _asyn_com::read(buf, capacity);
    {
        std::lock_guard lock(_ack_mutex);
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
