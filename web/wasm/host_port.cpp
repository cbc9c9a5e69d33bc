#include "web/wasm/host_port.h"

#include <algorithm>

#include "web/wasm/host.h"

namespace gimbal {

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<web::HostPort>();
}

}  // namespace gimbal

namespace gimbal::web {

bool HostPort::open(std::string_view /*name*/, int /*baud*/) {
    // The page opened the port itself (at 115200 8N1, when the user chose
    // it); the core's open only starts listening to it.
    if (gimbal_host_port_open() == 0) {
        error_ = {SerialErrc::no_such_device, 0, "no serial port chosen", {}, {}};
        return false;
    }
    open_ = true;
    hung_up_ = false;
    head_ = size_ = 0;
    error_ = {};
    return true;
}

void HostPort::close() {
    open_ = false;
    head_ = size_ = 0;
}

int HostPort::read(std::uint8_t* buf, int capacity) {
    if (!open_ || capacity <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(capacity - 1), size_);
    for (std::size_t i = 0; i < n; ++i) buf[i] = ring_[(head_ + i) % kCapacity];
    head_ = (head_ + n) % kCapacity;
    size_ -= n;
    buf[n] = 0;
    return static_cast<int>(n);
}

int HostPort::write(const std::uint8_t* buf, int count) {
    if (!open_) return 0;
    if (hung_up_) return 0;  // last_error() says the device is lost
    gimbal_host_write(buf, count);
    return count;
}

std::size_t HostPort::Feed(const std::uint8_t* bytes, std::size_t count) {
    if (!open_ || hung_up_) return 0;
    const std::size_t kept = std::min(count, kCapacity - size_);
    for (std::size_t i = 0; i < kept; ++i) ring_[(head_ + size_ + i) % kCapacity] = bytes[i];
    size_ += kept;
    return kept;
}

void HostPort::HangUp(const char* reason) {
    hung_up_ = true;
    error_ = {SerialErrc::device_lost, 0, reason != nullptr ? reason : "", {}, {}};
}

}  // namespace gimbal::web
