/*
 * Builds the reply payloads a simulated gimbal gives to calibration commands. Answer checks that
 * the frame is long enough, finds the code's row in the command table through ReplyLayout, and
 * lets that row decide what follows the board and code bytes: an echoed parameter, version bytes
 * or 16-bit readings. The values come from the public readings member, so changing it changes
 * later replies.
 */
#include "sim/calibration_responder.h"

#include "core/calibration/commands.h"
#include "core/link/frame.h"

namespace gimbal::sim {
namespace {

void PutInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
    // Low byte first: -2 becomes 0xFFFE and goes out as FE FF.
    const auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

// The readings the gimbal measures for a command whose reply carries some.
std::vector<std::int16_t> Measured(const CalibrationReadings& r, const CalibrationCommand& c) {
    switch (c.data) {
        case ReplyData::gyro:
            return {r.gyro[0], r.gyro[1], r.gyro[2]};
        case ReplyData::acc:
            return {r.acc[0], r.acc[1], r.acc[2]};
        case ReplyData::joystick:
            if (c.position == "middle") return {r.joystick_middle[0], r.joystick_middle[1]};
            if (c.position == "up") return {r.joystick_up};
            if (c.position == "down") return {r.joystick_down};
            if (c.position == "left") return {r.joystick_left};
            if (c.position == "right") return {r.joystick_right};
            return {};
        // Versions are single bytes that Answer appends itself, so they yield nothing here.
        case ReplyData::none:
        case ReplyData::versions:
            return {};
    }
    return {};
}

}  // namespace

bool CalibrationResponder::IsCalibrationCode(std::uint8_t code) {
    return ReplyLayout(code) != nullptr;
}

std::optional<std::vector<std::uint8_t>> CalibrationResponder::Answer(const std::uint8_t* frame,
                                                                      int frame_len) {
    if (frame == nullptr || frame_len < frame::kOverhead + 2) return std::nullopt;
    const int length = frame::DeclaredLength(frame);
    // The declared length covers header and payload but not the last two bytes, hence the + 2:
    // board and code alone declare 6 in a frame of 8.
    if (length < 6 || length + 2 > frame_len) return std::nullopt;
    const std::uint8_t board = frame[4];
    const std::uint8_t code = frame[5];
    const CalibrationCommand* layout = ReplyLayout(code);
    if (layout == nullptr || unanswered.count(code) != 0) return std::nullopt;
    // A command that needs its parameter is not understood without it.
    if (length < RequestLength(*layout)) return std::nullopt;

    std::vector<std::uint8_t> reply{board, code};
    // The sub-command is echoed so the host knows calibrate from read.
    if (layout->echoes_parameter) reply.push_back(frame[6]);
    if (layout->data == ReplyData::versions) {
        const CalibrationReadings& r = readings;
        // Each version goes out with its second byte first: 1, 5 and 2, 20 are sent as 5, 1, 20,
        // 2.
        reply.insert(reply.end(), {r.hardware_version[1], r.hardware_version[0],
                                   r.firmware_version[1], r.firmware_version[0]});
    }
    for (const std::int16_t value : Measured(readings, *layout)) PutInt16(reply, value);
    return reply;
}

}  // namespace gimbal::sim
