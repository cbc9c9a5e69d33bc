// The command buttons of the attitude page (template 108) and the joystick
// page (template 109), and the attitude page's reply window (timer 3).
#include "core/calibration/commands.h"
#include "core/link/frame.h"
#include "core/shell/main_window_core.h"
#include "core/shell/messages.h"

namespace gimbal {

// The pages live inside the main window here, so the main window is always
// found and the hand-over is a direct call that has finished when it returns.
void MainWindowCore::SendToMainWindow(std::uint8_t* send_buf, int write_index) {
    OnSendCommand(send_buf, write_index - frame::kPayloadOffset);
}

void MainWindowCore::SendCommand(std::uint8_t board, std::uint8_t code,
                                 std::optional<std::uint8_t> parameter) {
    std::uint8_t SendBuf[kSendBufSize] = {};
    const int index = BuildCommandPayload(SendBuf, board, code, parameter);
    SendToMainWindow(SendBuf, index);
}

// Runs after the payload is built and before it is sent, so that a closed
// port still ends the wait through the time-out.
void MainWindowCore::StartTimedRequest(int pending) {
    view_.EnableControl(Page::Setting, idc::InitGyro, false);
    view_.EnableControl(Page::Setting, idc::CalibrAcc, false);
    m_pendingCalibration = pending;
    m_waitTicks = 0;
    timers_.SetTimer(TIMER_CALIBRATION, timing::kCalibrationTick);
}

// ------------------------------------------------------------ attitude page

void MainWindowCore::OnBnClickedInitGyro() {
    std::uint8_t SendBuf[kSendBufSize] = {};
    const int index = BuildCommandPayload(SendBuf, kBoardId1, CMD_INIT_GYRO, std::nullopt);
    StartTimedRequest(1);
    SendToMainWindow(SendBuf, index);
}

void MainWindowCore::OnBnClickedCalibrAcc() {
    std::uint8_t SendBuf[kSendBufSize] = {};
    const int index = BuildCommandPayload(SendBuf, kBoardId1, CMD_ACC, kAccCalibrate);
    StartTimedRequest(2);
    SendToMainWindow(SendBuf, index);
}

void MainWindowCore::OnBnClickedReadAcc() {
    SendCommand(kBoardId1, CMD_ACC, kAccRead);
}
void MainWindowCore::OnBnClickedResetPara() {
    SendCommand(kBoardId1, CMD_RESET_PARAMS, 1);
}
void MainWindowCore::OnBnClickedReadVer() {
    SendCommand(kBoardId3, CMD_READ_VERSION, std::nullopt);
}
void MainWindowCore::OnBnClickedSaveAll() {
    SendCommand(kBoardAll, CMD_SAVE_ALL, std::nullopt);
}

void MainWindowCore::OnAttitudeTimer() {
    if (++m_waitTicks < timing::kCalibrationTicks) return;
    timers_.KillTimer(TIMER_CALIBRATION);
    m_waitTicks = 0;
    view_.EnableControl(Page::Setting, idc::CalibrAcc, true);
    view_.EnableControl(Page::Setting, idc::InitGyro, true);
    if (m_pendingCalibration == 1)
        view_.SetControlText(Page::Setting, idc::Status, LoadText(145));
    else if (m_pendingCalibration == 2)
        view_.SetControlText(Page::Setting, idc::Status, LoadText(146));
}

void MainWindowCore::AbortTimedRequest(CalibrationOutcome outcome) {
    if (!timers_.IsRunning(TIMER_CALIBRATION)) return;
    timers_.KillTimer(TIMER_CALIBRATION);
    m_waitTicks = 0;
    view_.EnableControl(Page::Setting, idc::CalibrAcc, true);
    view_.EnableControl(Page::Setting, idc::InitGyro, true);
    const std::uint8_t code = m_pendingCalibration == 1 ? CMD_INIT_GYRO : CMD_ACC;
    Notify([&](CoreListener& l) { l.OnCalibrationFailed(code, outcome); });
}

// ------------------------------------------------------------ joystick page

void MainWindowCore::OnBnClickedUp() {
    SendCommand(kBoardId3, CMD_JOYSTICK_UP, std::nullopt);
}
void MainWindowCore::OnBnClickedDown() {
    SendCommand(kBoardId3, CMD_JOYSTICK_DOWN, std::nullopt);
}
void MainWindowCore::OnBnClickedMiddle() {
    SendCommand(kBoardId3, CMD_JOYSTICK_MIDDLE, std::nullopt);
}
void MainWindowCore::OnBnClickedLeft() {
    SendCommand(kBoardId3, CMD_JOYSTICK_LEFT, std::nullopt);
}
void MainWindowCore::OnBnClickedRight() {
    SendCommand(kBoardId3, CMD_JOYSTICK_RIGHT, std::nullopt);
}
void MainWindowCore::OnBnClickedSave() {
    SendCommand(kBoardId3, CMD_SAVE_JOYSTICK, std::nullopt);
}

}  // namespace gimbal
