// The command buttons of the attitude page (template 108) and the joystick
// page (template 109), and the attitude page's reply window (timer 3).
#include "core/calibration/calibration_procedure.h"
#include "core/link/frame.h"
#include "core/shell/messages.h"
#include "core/shell/timers.h"
#include "core/shell/timing.h"
#include "core/shell/view.h"

namespace gimbal {

CalibrationProcedure::CalibrationProcedure(View& view, Timers& timers, CGimbalLink& link,
                                           const Language& language,
                                           const std::vector<CoreListener*>& listeners)
    : view_(view), timers_(timers), link_(link), language_(language), listeners_(listeners) {}

// The pages live inside the main window here, so the main window is always
// found and the hand-over is a direct call that has finished when it returns.
void CalibrationProcedure::SendToMainWindow(std::uint8_t* send_buf, int write_index) {
    OnSendCommand(send_buf, write_index - frame::kPayloadOffset);
}

void CalibrationProcedure::Click(const CalibrationCommand& command) {
    std::uint8_t SendBuf[kSendBufSize] = {};
    const int index = BuildCommandPayload(SendBuf, command);
    // After the payload is built and before it is sent, so that a closed
    // port still ends the wait through the time-out.
    if (command.pending != 0) StartTimedRequest(command);
    SendToMainWindow(SendBuf, index);
}

void CalibrationProcedure::ClickButton(Page page, int id) {
    if (const CalibrationCommand* command = FindCalibrationButton(page, id)) Click(*command);
}

void CalibrationProcedure::StartTimedRequest(const CalibrationCommand& command) {
    view_.EnableControl(Page::Setting, idc::InitGyro, false);
    view_.EnableControl(Page::Setting, idc::CalibrAcc, false);
    m_pendingCalibration = command.pending;
    m_waitTicks = 0;
    waiting_ = &command;
    timers_.SetTimer(TIMER_CALIBRATION, timing::kCalibrationTick);
}

// A reply ended the wait: the buttons come back and timer 3 stops.
void CalibrationProcedure::EndTimedRequest() {
    view_.EnableControl(Page::Setting, idc::InitGyro, true);
    view_.EnableControl(Page::Setting, idc::CalibrAcc, true);
    timers_.KillTimer(TIMER_CALIBRATION);
    waiting_ = nullptr;
}

void CalibrationProcedure::OnAttitudeTimer() {
    if (++m_waitTicks < timing::kCalibrationTicks) return;
    timers_.KillTimer(TIMER_CALIBRATION);
    m_waitTicks = 0;
    view_.EnableControl(Page::Setting, idc::CalibrAcc, true);
    view_.EnableControl(Page::Setting, idc::InitGyro, true);
    const CalibrationCommand* timed = waiting_;
    waiting_ = nullptr;
    if (timed == nullptr) return;
    view_.SetControlText(Page::Setting, idc::Status, LoadString(timed->fail_string, language_));
    Notify(
        [&](CoreListener& l) { l.OnCalibrationFailed(timed->code, CalibrationOutcome::no_reply); });
}

void CalibrationProcedure::OnDeviceLost() {
    const CalibrationCommand* timed = waiting_;
    if (timed == nullptr) return;
    timers_.KillTimer(TIMER_CALIBRATION);
    m_waitTicks = 0;
    view_.EnableControl(Page::Setting, idc::CalibrAcc, true);
    view_.EnableControl(Page::Setting, idc::InitGyro, true);
    waiting_ = nullptr;
    Notify([&](CoreListener& l) {
        l.OnCalibrationFailed(timed->code, CalibrationOutcome::device_lost);
    });
}

// ------------------------------------------------------------ attitude page

void CalibrationProcedure::OnBnClickedInitGyro() {
    ClickButton(Page::Setting, idc::InitGyro);
}
void CalibrationProcedure::OnBnClickedCalibrAcc() {
    ClickButton(Page::Setting, idc::CalibrAcc);
}
void CalibrationProcedure::OnBnClickedReadAcc() {
    ClickButton(Page::Setting, idc::ReadAcc);
}
void CalibrationProcedure::OnBnClickedResetPara() {
    ClickButton(Page::Setting, idc::ResetPara);
}
void CalibrationProcedure::OnBnClickedReadVer() {
    ClickButton(Page::Setting, idc::ReadVer);
}
void CalibrationProcedure::OnBnClickedSaveAll() {
    ClickButton(Page::Setting, idc::SaveAll);
}

// ------------------------------------------------------------ joystick page

void CalibrationProcedure::OnBnClickedUp() {
    ClickButton(Page::CalibrBotton, idc::Up);
}
void CalibrationProcedure::OnBnClickedDown() {
    ClickButton(Page::CalibrBotton, idc::Down);
}
void CalibrationProcedure::OnBnClickedMiddle() {
    ClickButton(Page::CalibrBotton, idc::Middle);
}
void CalibrationProcedure::OnBnClickedLeft() {
    ClickButton(Page::CalibrBotton, idc::Left);
}
void CalibrationProcedure::OnBnClickedRight() {
    ClickButton(Page::CalibrBotton, idc::Right);
}
void CalibrationProcedure::OnBnClickedSave() {
    ClickButton(Page::CalibrBotton, idc::Save);
}

}  // namespace gimbal
