/*
 * Wraps another serial port and passes calls on to it, writing opens, reads and writes to a stream
 * as they happen. Dump measures the time between transfers with last_, which open also resets.
 */
#include "apps/gimbalctl/tracing_port.h"

#include <cstdio>
#include <ostream>

namespace gimbalctl {

std::string HexDump(const std::uint8_t* bytes, int count, std::string_view indent) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    constexpr int kPerLine = 32;
    std::string text;
    // Reserves three characters per byte, plus an indent and a line end for each line: 33 bytes
    // take two lines, 33 / 32 + 1 = 2.
    text.reserve(static_cast<std::size_t>(count) * 3 +
                 static_cast<std::size_t>(count / kPerLine + 1) * (indent.size() + 1));
    for (int i = 0; i < count; ++i) {
        if (i % kPerLine == 0) {
            if (i != 0) text.push_back('\n');
            text.append(indent);
        } else {
            text.push_back(' ');
        }
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

TracingPort::TracingPort(std::unique_ptr<gimbal::SerialPort> inner, std::ostream& out)
    : inner_(std::move(inner)), out_(out), last_(std::chrono::steady_clock::now()) {}

bool TracingPort::open(std::string_view name, int baud) {
    const bool opened = inner_->open(name, baud);
    out_ << "trace: open " << name << " at " << baud << ": "
         << (opened ? std::string("ok") : inner_->last_error().Describe()) << "\n"
         << std::flush;
    // Restarts the clock, so the first transfer's time counts from the end of the open and not
    // from construction.
    last_ = std::chrono::steady_clock::now();
    return opened;
}

int TracingPort::read(std::uint8_t* buf, int capacity) {
    const int got = inner_->read(buf, capacity);
    // Reads that bring no bytes leave no trace and don't touch last_, so the next time shown spans
    // them.
    if (got > 0) Dump('<', buf, got);
    return got;
}

int TracingPort::write(const std::uint8_t* buf, int count) {
    const int sent = inner_->write(buf, count);
    // Dumps the whole frame that was asked for, even when fewer bytes went out; the line after it
    // tells how many did.
    Dump('>', buf, count);
    if (sent != count) out_ << "trace: only " << sent << " bytes written\n";
    return sent;
}

void TracingPort::Dump(char direction, const std::uint8_t* bytes, int count) {
    const auto now = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    char head[64];
    std::snprintf(head, sizeof head, "trace: +%9.6f s %c %d bytes\n", since, direction, count);
    out_ << head << HexDump(bytes, count, "  ") << "\n" << std::flush;
}

}  // namespace gimbalctl
