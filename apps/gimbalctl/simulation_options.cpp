/*
 * Declares the simulated gimbal's command-line options and turns their text into fields of
 * SimulationOptions. Each option that takes a value has a handler that parses it, stores it and
 * returns nothing, or returns the message saying what was expected. The flags set a field without
 * parsing. The helpers above the declarations hold the parsing that several options share.
 */
#include "apps/gimbalctl/simulation_options.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "apps/gimbalctl/option_declarer.h"
#include "apps/gimbalctl/session.h"

namespace gimbalctl {
namespace {

// An option left out stays unset, which differs from a count of 0: 0 is within the range and gets
// stored. On a refused value `out` keeps what it had.
std::optional<std::string> SetCount(const std::string& value, std::optional<std::uint64_t>& out) {
    const auto n = ParseInteger(value, 0, 1'000'000'000'000LL);
    if (!n) return "expected a byte count, not '" + value + "'";
    out = static_cast<std::uint64_t>(*n);
    return std::nullopt;
}

// `out` is assigned only after the text has parsed, so a refused rate leaves the earlier one in
// place.
std::optional<std::string> SetRate(const std::string& value, double& out) {
    const auto rate = ParseRate(value);
    if (!rate) return "expected a rate from 0 to 1 (0.001 or 1/1000), not '" + value + "'";
    out = *rate;
    return std::nullopt;
}

// Comma-separated signed 16-bit values, exactly as many as `out` holds.
std::optional<std::string> SetInt16s(const std::string& value,
                                     std::initializer_list<std::int16_t*> out) {
    // Values are collected here first and copied to the targets only once the whole list has
    // passed, so a bad third number doesn't leave the first two changed.
    std::vector<std::int16_t> values;
    std::string_view rest = value;
    bool valid = true;
    while (valid) {
        const std::size_t comma = rest.find(',');
        // After the last comma `comma` is npos, and substr(0, npos) takes all that remains, so the
        // last number goes through the same check as the others.
        const auto n = ParseInteger(rest.substr(0, comma), -32768, 32767);
        valid = n.has_value();
        if (valid) values.push_back(static_cast<std::int16_t>(*n));
        if (comma == std::string_view::npos) break;
        // A comma as the last character leaves `rest` empty and the loop runs once more, so "1,2,"
        // is examined as three fields, the third one empty.
        rest.remove_prefix(comma + 1);
    }
    // The count is checked in both directions: for three targets, "1,2" and "1,2,3,4" are both
    // refused. The number in the message comes from the list of targets, so it follows the option.
    if (!valid || values.size() != out.size())
        return "expected " + std::to_string(out.size()) +
               " whole numbers from -32768 to 32767 separated by commas, not '" + value + "'";
    std::size_t i = 0;
    for (std::int16_t* target : out) *target = values[i++];
    return std::nullopt;
}

// "HW,FW", each a whole part and three digits of thousandths, both 0..255 (1.005).
std::optional<std::string> SetVersions(const std::string& value, std::uint8_t (&hw)[2],
                                       std::uint8_t (&fw)[2]) {
    // Splits one version at its first dot into two bytes: "2.020" becomes {2, 20}. `out` is
    // written only when both halves are in range.
    const auto parse = [](std::string_view text, std::uint8_t(&out)[2]) {
        const std::size_t dot = text.find('.');
        // Exactly three digits are required because the part after the dot is read as a plain
        // integer: "1.5" would otherwise give 5 thousandths instead of 500. In "1.005" the dot is
        // at 1 and the size is 5, so 5 - 1 - 1 = 3 passes.
        if (dot == std::string_view::npos || text.size() - dot - 1 != 3) return false;
        const auto whole = ParseInteger(text.substr(0, dot), 0, 255);
        // The thousandths must fit one byte, so "1.300" is refused although it has three digits.
        const auto thousandths = ParseInteger(text.substr(dot + 1), 0, 255);
        if (!whole || !thousandths) return false;
        out[0] = static_cast<std::uint8_t>(*whole);
        out[1] = static_cast<std::uint8_t>(*thousandths);
        return true;
    };
    const std::size_t comma = value.find(',');
    const std::string_view text = value;
    // The test for a missing comma comes first, so `comma + 1` is never computed from npos. A
    // second comma stays in the FW text and makes its part after the dot too long: "2.020,3" has
    // five characters there.
    if (comma == std::string::npos || !parse(text.substr(0, comma), hw) ||
        !parse(text.substr(comma + 1), fw))
        return "expected HW,FW versions such as 1.005,2.020 (0.000 to 255.255), not '" + value +
               "'";
    return std::nullopt;
}

}  // namespace

// The handlers keep references into `options`, so it must outlive every call the declarer makes to
// them. Fields whose options aren't given keep the values the caller passed in.
void DeclareFaultOptions(Declarer& d, SimulationOptions& options) {
    d.Value("--refuse", "1|2", "refuse the start command",
            [&options](const std::string& value) -> std::optional<std::string> {
                const auto n = ParseInteger(value, 1, 2);
                if (!n) return "expected 1 or 2, not '" + value + "'";
                options.refuse = static_cast<int>(*n);
                return std::nullopt;
            });
    d.Flag("--silent", "answer nothing at all", [&options] { options.silent = true; });
    d.Value("--erase-fail", "1|2|3", "board 1, 2 or 3 reports a failed flash erase",
            [&options](const std::string& value) -> std::optional<std::string> {
                const auto n = ParseInteger(value, 1, 3);
                if (!n) return "expected board 1, 2 or 3, not '" + value + "'";
                options.erase_fail_board = static_cast<int>(*n);
                return std::nullopt;
            });
    // This rate and the one of --corrupt-frames go to separate fields, so giving one doesn't alter
    // the other.
    d.Value("--corrupt", "RATE", "change bytes at RATE (0.001 or 1/1000), both ways",
            [&options](const std::string& value) { return SetRate(value, options.corrupt_rate); });
    d.Value("--corrupt-frames", "RATE", "damage one byte in frames at RATE, both ways",
            [&options](const std::string& value) {
                return SetRate(value, options.corrupt_frame_rate);
            });
    d.Value("--drop", "RATE", "lose bytes at RATE, both ways",
            [&options](const std::string& value) { return SetRate(value, options.drop_rate); });
    d.Flag("--noise", "junk bytes between frames", [&options] { options.noise = true; });
    // The help text of this option runs on into that of --stall-ms, so the two declarations belong
    // next to each other in this order.
    d.Value("--stall-after", "BYTES", "fall silent after receiving BYTES ...",
            [&options](const std::string& value) { return SetCount(value, options.stall_after); });
    // Sets only the length of the stall; the byte count that starts it comes from --stall-after.
    // The default in the help text is a literal and has to be changed together with the field's
    // initial value.
    d.Value("--stall-ms", "MS", "... for MS milliseconds (default 30000)",
            [&options](const std::string& value) -> std::optional<std::string> {
                const auto ms = ParseInteger(value, 0, 3'600'000);
                if (!ms) return "expected milliseconds from 0 to 3600000, not '" + value + "'";
                options.stall = std::chrono::milliseconds(*ms);
                return std::nullopt;
            });
    d.Value("--hangup-after", "BYTES", "close the line after receiving BYTES",
            [&options](const std::string& value) { return SetCount(value, options.hangup_after); });
    // Accepts 32-bit values only, although the field is 64 bits wide. The default named in the
    // help text is a literal here too.
    d.Value("--seed", "N", "seed of the faults (default 1)",
            [&options](const std::string& value) -> std::optional<std::string> {
                const auto n = ParseInteger(value, 0, 4'294'967'295LL);
                if (!n) return "expected a whole number from 0 to 4294967295, not '" + value + "'";
                options.seed = static_cast<std::uint64_t>(*n);
                return std::nullopt;
            });
    // The flag is the negative of the field: giving it clears `paced`.
    d.Flag("--no-pace", "no 115200 baud line timing", [&options] { options.paced = false; });

    // Capturing `r` by reference binds the handlers to options.readings itself and not to this
    // local name, so they stay usable after the function returns.
    gimbal::sim::CalibrationReadings& r = options.readings;
    d.Value("--gyro", "X,Y,Z", "gyroscope readings", [&r](const std::string& value) {
        return SetInt16s(value, {&r.gyro[0], &r.gyro[1], &r.gyro[2]});
    });
    d.Value("--acc", "X,Y,Z", "accelerometer readings", [&r](const std::string& value) {
        return SetInt16s(value, {&r.acc[0], &r.acc[1], &r.acc[2]});
    });
    d.Value("--joystick", "M1,M2,UP,DOWN,LEFT,RIGHT", "joystick readings",
            [&r](const std::string& value) {
                // The numbers are assigned by position, so the order of these pointers must match
                // the order in the value name above: the fourth number goes to joystick_down.
                return SetInt16s(value,
                                 {&r.joystick_middle[0], &r.joystick_middle[1], &r.joystick_up,
                                  &r.joystick_down, &r.joystick_left, &r.joystick_right});
            });
    d.Value("--versions", "HW,FW", "hardware and firmware versions (1.005,2.020)",
            [&r](const std::string& value) {
                return SetVersions(value, r.hardware_version, r.firmware_version);
            });
    d.Value("--versions-after-upgrade", "HW,FW", "the versions once an upgrade has completed",
            [&options](const std::string& value) {
                // emplace() makes a fresh value for the handler to fill; without this option the
                // optional isn't engaged here.
                gimbal::sim::GimbalVersions& after = options.versions_after_upgrade.emplace();
                return SetVersions(value, after.hardware, after.firmware);
            });
}

}  // namespace gimbalctl
