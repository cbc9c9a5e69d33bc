#pragma once
// --trace: a port that hex-dumps every frame written and every chunk read,
// each with the time since the previous one.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "core/serial/serial_port.h"

namespace gimbalctl {

class TracingPort : public gimbal::SerialPort {
  public:
    TracingPort(std::unique_ptr<gimbal::SerialPort> inner, std::ostream& out);

    bool open(std::string_view name, int baud) override;
    void close() override { inner_->close(); }
    bool is_open() const override { return inner_->is_open(); }
    int read(std::uint8_t* buf, int capacity) override;
    int write(const std::uint8_t* buf, int count) override;
    void set_notify_window(gimbal::SerialNotify* notify) override {
        inner_->set_notify_window(notify);
    }
    gimbal::WriteStatus write_status() override { return inner_->write_status(); }
    const gimbal::SerialError& last_error() const override { return inner_->last_error(); }

  private:
    void Dump(char direction, const std::uint8_t* bytes, int count);

    std::unique_ptr<gimbal::SerialPort> inner_;
    std::ostream& out_;
    std::chrono::steady_clock::time_point last_;
};

// Formats `count` bytes as "AA 55 0C ..." lines of 32 bytes, each line
// starting with `indent`.
std::string HexDump(const std::uint8_t* bytes, int count, std::string_view indent);

}  // namespace gimbalctl
