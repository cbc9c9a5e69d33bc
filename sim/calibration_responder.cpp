#include "sim/calibration_responder.h"

#include "core/calibration/commands.h"
#include "core/link/frame.h"

namespace gimbal::sim {
namespace {

void PutInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

}  // namespace

bool CalibrationResponder::IsCalibrationCode(std::uint8_t code) {
    switch (code) {
        case CMD_READ_VERSION:
        case CMD_JOYSTICK_UP:
        case CMD_JOYSTICK_DOWN:
        case CMD_JOYSTICK_MIDDLE:
        case CMD_JOYSTICK_LEFT:
        case CMD_JOYSTICK_RIGHT:
        case CMD_INIT_GYRO:
        case CMD_ACC:
        case CMD_RESET_PARAMS:
        case CMD_SAVE_ALL:
        case CMD_SAVE_JOYSTICK:
            return true;
        default:
            return false;
    }
}

std::optional<std::vector<std::uint8_t>> CalibrationResponder::Answer(const std::uint8_t* frame,
                                                                      int frame_len) {
    if (frame == nullptr || frame_len < 8) return std::nullopt;
    const int length = frame::DeclaredLength(frame);
    if (length < 6 || length + 2 > frame_len) return std::nullopt;
    const std::uint8_t board = frame[4];
    const std::uint8_t code = frame[5];
    if (!IsCalibrationCode(code) || unanswered.count(code) != 0) return std::nullopt;

    std::vector<std::uint8_t> reply{board, code};
    const CalibrationReadings& r = readings;
    switch (code) {
        case CMD_READ_VERSION:
            reply.insert(reply.end(), {r.hardware_version[1], r.hardware_version[0],
                                       r.firmware_version[1], r.firmware_version[0]});
            break;
        case CMD_JOYSTICK_UP:
            PutInt16(reply, r.joystick_up);
            break;
        case CMD_JOYSTICK_DOWN:
            PutInt16(reply, r.joystick_down);
            break;
        case CMD_JOYSTICK_LEFT:
            PutInt16(reply, r.joystick_left);
            break;
        case CMD_JOYSTICK_RIGHT:
            PutInt16(reply, r.joystick_right);
            break;
        case CMD_JOYSTICK_MIDDLE:
            PutInt16(reply, r.joystick_middle[0]);
            PutInt16(reply, r.joystick_middle[1]);
            break;
        case CMD_INIT_GYRO:
            for (std::int16_t v : r.gyro) PutInt16(reply, v);
            break;
        case CMD_ACC:
            // The sub-command is echoed so the host knows calibrate from read.
            if (length < 7) return std::nullopt;
            reply.push_back(frame[6]);
            for (std::int16_t v : r.acc) PutInt16(reply, v);
            break;
        default:  // reset, save all, save joystick: a bare confirmation
            break;
    }
    return reply;
}

}  // namespace gimbal::sim
