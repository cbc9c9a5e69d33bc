#pragma once
// The serial port the page opened (Web Serial), as the core sees a port.
// Writes go to the host's writer; the host feeds what its reader delivers
// into a fixed buffer that read() drains. Nothing here allocates after
// construction.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/serial/serial_port.h"

namespace gimbal::web {

class HostPort : public SerialPort {
  public:
    // What the host's reader may hand over before the core reads it: more
    // than a second of the line at 115200 baud, so the packet pause fits.
    static constexpr std::size_t kCapacity = 64 * 1024;

    bool open(std::string_view name, int baud) override;
    void close() override;
    bool is_open() const override { return open_; }
    int read(std::uint8_t* buf, int capacity) override;
    int write(const std::uint8_t* buf, int count) override;
    void set_notify_window(SerialNotify*) override {}
    // The host's writer takes every write whole at once.
    WriteStatus write_status() override { return WriteStatus::idle; }
    const SerialError& last_error() const override { return error_; }

    // Bytes from the host's reader. Returns how many were kept: bytes that
    // find the buffer full are lost, as a driver's overrun loses them.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
    std::size_t Queued() const { return size_; }
    // The host's reader ended: the device is gone, `reason` says why.
    void HangUp(const char* reason);

  private:
    std::array<std::uint8_t, kCapacity> ring_{};
    std::size_t head_ = 0;  // next byte to read
    std::size_t size_ = 0;
    bool open_ = false;
    bool hung_up_ = false;
    SerialError error_;
};

}  // namespace gimbal::web
