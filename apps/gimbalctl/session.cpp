#include "apps/gimbalctl/session.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "apps/gimbalctl/simulation_options.h"
#include "core/serial/com_class.h"

namespace gimbalctl {

// ================================================================== options

std::optional<long long> ParseInteger(std::string_view text, long long min, long long max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseRate(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        const auto num = ParseInteger(text.substr(0, slash), 0, 1'000'000'000);
        const auto den = ParseInteger(text.substr(slash + 1), 1, 1'000'000'000);
        if (!num || !den || *num > *den) return std::nullopt;
        return static_cast<double>(*num) / static_cast<double>(*den);
    }
    // strtod wants a terminated string; a rate is short.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(value) ||
        value < 0.0 || value > 1.0)
        return std::nullopt;
    return value;
}

// ==================================================================== trace

std::string HexDump(const std::uint8_t* bytes, int count, std::string_view indent) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    constexpr int kPerLine = 32;
    std::string text;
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

TracingPort::TracingPort(std::unique_ptr<gimbal::SerialPort> inner, std::ostream* out)
    : inner_(std::move(inner)), out_(out), last_(std::chrono::steady_clock::now()) {}

bool TracingPort::open(std::string_view name, int baud) {
    const bool opened = inner_->open(name, baud);
    if (out_ != nullptr) {
        *out_ << "trace: open " << name << " at " << baud << ": "
              << (opened ? std::string("ok") : inner_->last_error().Describe()) << "\n"
              << std::flush;
    }
    last_ = std::chrono::steady_clock::now();
    return opened;
}

int TracingPort::read(std::uint8_t* buf, int capacity) {
    const int got = inner_->read(buf, capacity);
    if (got > 0) {
        bytes_read_ += static_cast<std::uint64_t>(got);
        Dump('<', buf, got);
    }
    return got;
}

int TracingPort::write(const std::uint8_t* buf, int count) {
    const int sent = inner_->write(buf, count);
    bytes_written_ += static_cast<std::uint64_t>(sent > 0 ? sent : 0);
    Dump('>', buf, count);
    if (out_ != nullptr && sent != count) *out_ << "trace: only " << sent << " bytes written\n";
    return sent;
}

void TracingPort::Dump(char direction, const std::uint8_t* bytes, int count) {
    if (out_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    char head[64];
    std::snprintf(head, sizeof head, "trace: +%9.6f s %c %d bytes\n", since, direction, count);
    *out_ << head << HexDump(bytes, count, "  ") << "\n" << std::flush;
}

// ================================================================== session

Session::Session(Io& io, CommonOptions options)
    : io_(io),
      options_(std::move(options)),
      log_(io.out, io.err, gimbal::LanguageFromId(options_.language)) {}

Session::~Session() {
    if (device_) device_->RemoveListener(&log_);
}

int Session::Start() {
    port_path_ = options_.port;
    if (options_.port == kSimulatedPort) {
        std::string reason;
        simulated_ = SimulatedGimbal::Start(SimulationOptions{}, &reason);
        if (!simulated_) {
            io_.err << "gimbalctl: cannot start the simulated gimbal: " << reason << "\n";
            return kExitPortError;
        }
        port_path_ = simulated_->path();
    }

    std::unique_ptr<gimbal::SerialPort> port;
    if (options_.trace)
        port = std::make_unique<TracingPort>(std::make_unique<gimbal::_thread_com>(), &io_.err);
    device_ = std::make_unique<gimbal::DeviceSession>(
        loop_, std::move(port), gimbal::DeviceOptions{.packet_pause = options_.pace});
    gimbal::DeviceSession* device = device_.get();
    notify_ = std::make_unique<gimbal::PostingNotify>(
        loop_, [device] { device->OnSerialData(); }, [device] { device->OnSerialHangUp(); },
        [device] { device->OnSerialWritten(); });
    device_->SetSerialNotify(notify_.get());
    device_->SetPortName(port_path_);
    device_->AddListener(&log_);
    loop_.SetTimerHandler([device](int id) { device->OnTimer(id); });
    return kExitOk;
}

int Session::OpenPort() {
    return device_->Open(port_path_) ? kExitOk : kExitPortError;
}

bool Session::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop_.RunUntil(done, timeout);
}

}  // namespace gimbalctl
