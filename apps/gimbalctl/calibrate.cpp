#include "apps/gimbalctl/calibrate.h"

#include <array>

#include "core/calibration/plausibility.h"
#include "core/shell/messages.h"
#include "core/shell/timing.h"

namespace gimbalctl {
namespace {

using gimbal::CalibrationCommand;
using gimbal::Page;
namespace idc = gimbal::idc;

// Past the 3 s window a timed request still waits for its page's tenth tick,
// which a loaded machine may deliver a little late.
constexpr std::chrono::milliseconds kPageTimeoutGrace{1000};

std::optional<gimbal::JoystickPosition> PositionOf(std::uint8_t code) {
    using gimbal::JoystickPosition;
    switch (code) {
        case gimbal::CMD_JOYSTICK_MIDDLE:
            return JoystickPosition::middle;
        case gimbal::CMD_JOYSTICK_UP:
            return JoystickPosition::up;
        case gimbal::CMD_JOYSTICK_DOWN:
            return JoystickPosition::down;
        case gimbal::CMD_JOYSTICK_LEFT:
            return JoystickPosition::left;
        case gimbal::CMD_JOYSTICK_RIGHT:
            return JoystickPosition::right;
        default:
            return std::nullopt;
    }
}

std::vector<Reading> AttitudeReadings(const CalibrationBench& bench, bool gyro) {
    constexpr std::array<int, 3> kAcc = {idc::AccX, idc::AccY, idc::AccZ};
    constexpr std::array<int, 3> kGyro = {idc::GyroX, idc::GyroY, idc::GyroZ};
    constexpr std::array<const char*, 3> kAxis = {"x", "y", "z"};
    // The colour rule reads the boxes' texts, so the verdict is the colour
    // the page would paint.
    std::array<std::string, 6> texts;
    for (int i = 0; i < 3; ++i) {
        texts[i] = bench.Text(Page::Setting, kAcc[i]);
        texts[i + 3] = bench.Text(Page::Setting, kGyro[i]);
    }
    const gimbal::AttitudeBoxTexts boxes{{texts[0], texts[1], texts[2]},
                                         {texts[3], texts[4], texts[5]}};
    std::vector<Reading> readings;
    for (int i = 0; i < 3; ++i) {
        const int id = gyro ? kGyro[i] : kAcc[i];
        const std::string& text = texts[gyro ? i + 3 : i];
        readings.push_back({std::string(gyro ? "gyro-" : "acc-") + kAxis[i],
                            gimbal::ReadBoxInt(text),
                            gimbal::AttitudeBoxColour(id, boxes) == gimbal::BoxColour::green});
    }
    return readings;
}

}  // namespace

std::vector<Reading> ReadingsOf(const CalibrationBench& bench, const CalibrationCommand& command) {
    if (command.code == gimbal::CMD_INIT_GYRO) return AttitudeReadings(bench, true);
    if (command.code == gimbal::CMD_ACC) return AttitudeReadings(bench, false);
    const auto position = PositionOf(command.code);
    if (!position) return {};
    const gimbal::JoystickRange& range = gimbal::ExpectedRange(*position);
    std::vector<Reading> readings;
    constexpr std::array<int, 2> kBoxes = {idc::Value1, idc::Value2};
    for (int i = 0; i < range.readings; ++i) {
        const int value = gimbal::ReadBoxInt(bench.Text(Page::CalibrBotton, kBoxes[i]));
        readings.push_back({"joystick-" + std::to_string(i + 1), value,
                            gimbal::InExpectedRange(*position, value)});
    }
    return readings;
}

CommandOutcome RunCalibrationCommand(CalibrationBench& bench, const CalibrationCommand& command) {
    gimbal::MainWindowCore& core = bench.core();
    bool replied = false;
    core.SetCalibrationReplyObserver([&replied, &command](const std::uint8_t* frame) {
        // The accelerometer reply echoes its sub-command: calibrate and read
        // answer with the same code.
        if (frame[5] == command.code &&
            (command.code != gimbal::CMD_ACC || frame[6] == command.parameter))
            replied = true;
    });

    core.SetCurrentTab(command.tab);
    (core.*command.click)();
    // "Init Gyro" and "Calibr Acc" disable the page's two buttons until their
    // reply or the page's own time-out.
    const bool timed = !bench.IsEnabled(Page::Setting, idc::InitGyro);

    bench.RunUntil([&] { return replied || bench.Lost(); }, gimbal::timing::kReplyWait);
    if (!replied && timed && !bench.Lost()) {
        bench.RunUntil([&] { return replied || bench.IsEnabled(Page::Setting, idc::InitGyro); },
                       kPageTimeoutGrace);
    }
    core.SetCalibrationReplyObserver(nullptr);

    CommandOutcome outcome;
    outcome.replied = replied;
    // Without its reply a page shows nothing new, except a timed request's
    // failure text; whatever else the line holds belongs to another reply.
    if (replied || timed) outcome.status = bench.Text(command.page, idc::Status);
    if (replied) outcome.readings = ReadingsOf(bench, command);
    return outcome;
}

std::string FormatReading(const Reading& reading) {
    return reading.name + " " + std::to_string(reading.value) + (reading.ok ? " ok\n" : " bad\n");
}

std::string StatusLines(std::string_view status) {
    // The version line starts with a line break; a terminal line needs none.
    while (status.starts_with("\r\n")) status.remove_prefix(2);
    while (status.starts_with("\n")) status.remove_prefix(1);
    std::string lines;
    for (std::size_t i = 0; i < status.size(); ++i) {
        if (status[i] == '\r' && i + 1 < status.size() && status[i + 1] == '\n') continue;
        lines.push_back(status[i]);
    }
    lines.push_back('\n');
    return lines;
}

}  // namespace gimbalctl
