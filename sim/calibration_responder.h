#pragma once
// The simulated gimbal's answers to the calibration command set.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace gimbal::sim {

struct CalibrationReadings {
    std::int16_t gyro[3] = {-2, 3, 1};
    std::int16_t acc[3] = {4, -12, 1000};
    std::int16_t joystick_middle[2] = {2048, 1990};
    std::int16_t joystick_up = 120;
    std::int16_t joystick_down = 3950;
    std::int16_t joystick_left = 95;
    std::int16_t joystick_right = 3990;
    std::uint8_t hardware_version[2] = {1, 5};   // whole, thousandths
    std::uint8_t firmware_version[2] = {2, 20};  // whole, thousandths
};

// What the read-version command gives: whole, thousandths of each.
struct GimbalVersions {
    std::uint8_t hardware[2] = {0, 0};
    std::uint8_t firmware[2] = {0, 0};
};

class CalibrationResponder {
  public:
    CalibrationReadings readings;
    // Command codes left unanswered (a silent gimbal).
    std::set<std::uint8_t> unanswered;

    // True for the codes of the calibration command set.
    static bool IsCalibrationCode(std::uint8_t code);
    // The reply payload (board id, code, data) for a verified command frame,
    // laid out as the command table gives it, or nothing when the command is
    // not answered or its frame is too short for its parameter.
    std::optional<std::vector<std::uint8_t>> Answer(const std::uint8_t* frame, int frame_len);
};

}  // namespace gimbal::sim
