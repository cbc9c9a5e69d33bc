#pragma once
// The frame each calibration button puts on the wire, written out byte by
// byte so that a fault in the encoder or the command table cannot hide in
// the expectation. Read by the core's and the window's button tests.
#include <cstdint>
#include <vector>

#include "core/dialog/messages.h"

namespace gimbal::testing {

struct CalibrationFrame {
    const char* name;  // gimbalctl's name of the command
    Page page;         // the button that sends it
    int button;
    std::vector<std::uint8_t> frame;
};

// clang-format off
inline const CalibrationFrame kCalibrationFrames[] = {
    {"read-version",    Page::Setting,      idc::ReadVer,   {0xAA, 0x55, 0x06, 0x00, 0x03, 0x34, 0x3D, 0xFF}},
    {"joystick-up",     Page::CalibrBotton, idc::Up,        {0xAA, 0x55, 0x06, 0x00, 0x03, 0x36, 0x3F, 0xFF}},
    {"joystick-down",   Page::CalibrBotton, idc::Down,      {0xAA, 0x55, 0x06, 0x00, 0x03, 0x37, 0x40, 0xFF}},
    {"joystick-middle", Page::CalibrBotton, idc::Middle,    {0xAA, 0x55, 0x06, 0x00, 0x03, 0x38, 0x41, 0xFF}},
    {"joystick-left",   Page::CalibrBotton, idc::Left,      {0xAA, 0x55, 0x06, 0x00, 0x03, 0x39, 0x42, 0xFF}},
    {"joystick-right",  Page::CalibrBotton, idc::Right,     {0xAA, 0x55, 0x06, 0x00, 0x03, 0x3A, 0x43, 0xFF}},
    {"init-gyro",       Page::Setting,      idc::InitGyro,  {0xAA, 0x55, 0x06, 0x00, 0x01, 0x40, 0x47, 0xFF}},
    {"calibrate-acc",   Page::Setting,      idc::CalibrAcc, {0xAA, 0x55, 0x07, 0x00, 0x01, 0x41, 0x00, 0x49, 0xFF}},
    {"read-acc",        Page::Setting,      idc::ReadAcc,   {0xAA, 0x55, 0x07, 0x00, 0x01, 0x41, 0x01, 0x4A, 0xFF}},
    {"reset-params",    Page::Setting,      idc::ResetPara, {0xAA, 0x55, 0x07, 0x00, 0x01, 0x42, 0x01, 0x4B, 0xFF}},
    {"save-all",        Page::Setting,      idc::SaveAll,   {0xAA, 0x55, 0x06, 0x00, 0x00, 0xF1, 0xF7, 0xFF}},
    {"joystick-save",   Page::CalibrBotton, idc::Save,      {0xAA, 0x55, 0x06, 0x00, 0x03, 0xF4, 0xFD, 0xFF}},
};
// clang-format on

}  // namespace gimbal::testing
