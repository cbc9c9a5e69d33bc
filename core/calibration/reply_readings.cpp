/*
 * Turns a decoded reply into named, judged values, with the command table's layout for the reply's
 * code choosing both the names and the rule.
 */
#include "core/calibration/reply_readings.h"

#include <array>

#include "core/calibration/commands.h"
#include "core/calibration/plausibility.h"

namespace gimbal {
namespace {

constexpr std::array<std::string_view, 3> kGyroNames{"gyro-x", "gyro-y", "gyro-z"};
constexpr std::array<std::string_view, 3> kAccNames{"acc-x", "acc-y", "acc-z"};
constexpr std::array<std::string_view, 3> kJoystickNames{"joystick-1", "joystick-2", "joystick-3"};

}  // namespace

std::vector<CalibrationReading> ReplyReadings(const CalibrationReply& reply) {
    const CalibrationCommand* layout = ReplyLayout(reply.code);
    std::vector<CalibrationReading> readings;
    if (layout == nullptr) return readings;
    const std::array<int, 3>& v = reply.readings;
    // The second bound keeps the index inside the reply's three slots, and so inside the
    // three-entry name arrays, whatever count the reply states.
    for (int i = 0; i < reply.reading_count && i < static_cast<int>(v.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        switch (layout->data) {
            case ReplyData::gyro:
                readings.push_back({kGyroNames[at], v[at], GyroColour(v[at]) == BoxColour::green});
                break;
            case ReplyData::acc:
                // The whole triple goes in because an axis is judged against the other two: with
                // 0, 0, 1000 all three are ok, with 0, 0, 900 only acc-z is not.
                readings.push_back({kAccNames[at], v[at], AccColour(at, v) == BoxColour::green});
                break;
            case ReplyData::joystick:
                readings.push_back(
                    {kJoystickNames[at], v[at],
                     v[at] >= layout->expected.low && v[at] <= layout->expected.high});
                break;
            case ReplyData::none:
            case ReplyData::versions:
                break;
        }
    }
    return readings;
}

}  // namespace gimbal
