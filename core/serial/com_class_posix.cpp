// Placeholder bodies; the POSIX serial back end replaces them.
#include "serial/com_class.h"

namespace gimbal {
_base_com::_base_com() : _handle(-1) {}
_base_com::~_base_com() = default;
bool _base_com::open(int, int) { return false; }
bool _base_com::open(std::string_view, int) { return false; }
bool _base_com::is_open() const { return _handle >= 0; }
bool _base_com::set_line_settings(int baud, int byte_size, int parity, int stop_bits) {
    _dcb = {baud, byte_size, parity, stop_bits};
    return true;
}
void _base_com::close() {}
_asyn_com::_asyn_com() = default;
_asyn_com::~_asyn_com() = default;
int _asyn_com::read(std::uint8_t*, int) { return 0; }
int _asyn_com::write(const std::uint8_t*, int) { return 0; }
bool _asyn_com::open_port() { return false; }
_thread_com::_thread_com() = default;
_thread_com::~_thread_com() = default;
int _thread_com::read(std::uint8_t* buf, int capacity) { return _asyn_com::read(buf, capacity); }
void _thread_com::set_notify_window(SerialNotify* notify) { _notify = notify; }
void _thread_com::close() {}
bool _thread_com::open_port() { return false; }
void _thread_com::notify_received() {}
void _thread_com::comm_watcher() {}
}  // namespace gimbal
