/*
 * Parses the numbers given on the command line and ties a device session to its event loop, port
 * and terminal log. Start comes before OpenPort: it sets the port up and, once that succeeds,
 * attaches the log, so the opening is already listened to. RunUntil then turns the loop while a
 * command waits.
 */
#include "apps/gimbalctl/session.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace gimbalctl {

// ================================================================== options

std::optional<long long> ParseInteger(std::string_view text, long long min, long long max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    // Parsing stops at the first character that does not fit, so ptr has to reach the end: 12x
    // stops after 12 and is refused. Leading spaces and a plus sign are refused too.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseRate(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        const auto num = ParseInteger(text.substr(0, slash), 0, 1'000'000'000);
        // The lower limit of 1 keeps the division below off zero. 1/1000 gives 0.001, while 3/2 is
        // refused as above 1.
        const auto den = ParseInteger(text.substr(slash + 1), 1, 1'000'000'000);
        if (!num || !den || *num > *den) return std::nullopt;
        return static_cast<double>(*num) / static_cast<double>(*den);
    }
    // strtod wants a terminated string; a rate is short.
    const std::string copy(text);
    char* end = nullptr;
    // strtod reports a range error through errno and does not clear it on success, so an older
    // error would refuse a good rate. The finite check below is needed for nan, which passes both
    // range comparisons.
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(value) ||
        value < 0.0 || value > 1.0)
        return std::nullopt;
    return value;
}

// ================================================================== session

Session::Session(Io& io, CommonOptions options)
    : io_(io),
      options_(std::move(options)),
      fleet_(loop_),
      log_(io.out, io.err, gimbal::LanguageFromId(options_.language)),
      port_(fleet_, io.err) {}

int Session::Start() {
    std::string reason;
    if (!port_.Start(options_.port, {},
                     PortSettings{.pace = options_.pace, .trace = options_.trace}, &reason)) {
        io_.err << "gimbalctl: cannot start the simulated gimbal: " << reason << "\n";
        return kExitPortError;
    }
    port_.AddListener(&log_);
    return kExitOk;
}

int Session::OpenPort() {
    // Opens by the name the device holds, since the option may be just the word sim.
    return device().Open(device().port_name()) ? kExitOk : kExitPortError;
}

bool Session::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop_.RunUntil(done, timeout);
}

}  // namespace gimbalctl
