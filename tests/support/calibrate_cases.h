#pragma once
// What `gimbalctl calibrate` prints for each command and set of readings: one
// table, run on the virtual clock against the core and on the real clock
// against the binary, so the two cannot drift apart.
#include <functional>

#include "sim/calibration_responder.h"

namespace gimbal::testing {

struct CalibrateCase {
    const char* command;
    // The simulated gimbal's readings as this case changes them; null: its own.
    std::function<void(sim::CalibrationReadings&)> set;
    const char* out;  // the status text, then the readings with their verdicts
    bool chinese = false;
};

inline const CalibrateCase kCalibrateCases[] = {
    // The simulated gimbal's own readings, all of them plausible.
    {"init-gyro", nullptr, "Initialize Gyro success\ngyro-x -2 ok\ngyro-y 3 ok\ngyro-z 1 ok\n"},
    {"calibrate-acc", nullptr,
     "Calibration Acc success\nacc-x 4 ok\nacc-y -12 ok\nacc-z 1000 ok\n"},
    {"read-acc", nullptr, "Read Acc success\nacc-x 4 ok\nacc-y -12 ok\nacc-z 1000 ok\n"},
    {"read-acc", nullptr, "读加速度成功\nacc-x 4 ok\nacc-y -12 ok\nacc-z 1000 ok\n", true},
    {"reset-params", nullptr, "Reset Parameters success\n"},
    {"read-version", nullptr, "Hardware Ver.:1.005   \nFirmware Ver.:2.020\n"},
    {"read-version", nullptr, "硬件版本：1.005\n软件版本：2.020\n", true},
    // Save All answers on the attitude page, so 0xF1 reads as Save All.
    {"save-all", nullptr, "Save All success\n"},
    {"joystick-middle", nullptr,
     "Middle calibrate successfully\njoystick-1 2048 ok\njoystick-2 1990 ok\n"},
    {"joystick-up", nullptr, "Up calibrate successfully\njoystick-1 120 ok\n"},
    {"joystick-down", nullptr, "Down calibrate successfully\njoystick-1 3950 ok\n"},
    {"joystick-left", nullptr, "Left calibrate successfully\njoystick-1 95 ok\n"},
    {"joystick-right", nullptr, "Right calibrate successfully\njoystick-1 3990 ok\n"},
    {"joystick-save", nullptr, "Save joystick value successfully\n"},
    {"joystick-save", nullptr, "遥杆校准保存成功\n", true},
    // Readings at and beyond the edges of the plausibility rule and the
    // joystick's ranges.
    {"init-gyro", [](auto& r) { r.gyro[0] = -10, r.gyro[1] = 3, r.gyro[2] = 0; },
     "Initialize Gyro success\ngyro-x -10 bad\ngyro-y 3 ok\ngyro-z 0 ok\n"},
    {"init-gyro", [](auto& r) { r.gyro[0] = 6, r.gyro[1] = -6, r.gyro[2] = -7; },
     "Initialize Gyro success\ngyro-x 6 ok\ngyro-y -6 ok\ngyro-z -7 bad\n"},
    {"calibrate-acc", [](auto& r) { r.acc[0] = -1000, r.acc[1] = 5, r.acc[2] = -200; },
     "Calibration Acc success\nacc-x -1000 ok\nacc-y 5 ok\nacc-z -200 ok\n"},
    {"read-acc", [](auto& r) { r.acc[0] = 0, r.acc[1] = 0, r.acc[2] = 1003; },
     "Read Acc success\nacc-x 0 ok\nacc-y 0 ok\nacc-z 1003 bad\n"},
    {"read-acc", [](auto& r) { r.acc[0] = 5, r.acc[1] = -5, r.acc[2] = 5; },
     "Read Acc success\nacc-x 5 bad\nacc-y -5 bad\nacc-z 5 bad\n"},
    {"read-acc", [](auto& r) { r.acc[0] = 201, r.acc[1] = 0, r.acc[2] = 1000; },
     "读加速度成功\nacc-x 201 bad\nacc-y 0 ok\nacc-z 1000 ok\n", true},
    {"joystick-middle", [](auto& r) { r.joystick_middle[0] = 1700, r.joystick_middle[1] = 2301; },
     "Middle calibrate successfully\njoystick-1 1700 ok\njoystick-2 2301 bad\n"},
    {"joystick-up", [](auto& r) { r.joystick_up = 601; },
     "Up calibrate successfully\njoystick-1 601 bad\n"},
    {"joystick-down", [](auto& r) { r.joystick_down = 3700; },
     "Down calibrate successfully\njoystick-1 3700 ok\n"},
    {"joystick-left", [](auto& r) { r.joystick_left = -1; },
     "Left calibrate successfully\njoystick-1 -1 bad\n"},
    {"joystick-right", [](auto& r) { r.joystick_right = 4100; },
     "Right calibrate successfully\njoystick-1 4100 ok\n"},
};

}  // namespace gimbal::testing
