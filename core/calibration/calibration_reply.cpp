// Message 2032 (a page hands its command to the main window) and the decoder
// of the gimbal's calibration replies into the two pages.
#include <cstdio>

#include "core/calibration/commands.h"
#include "core/link/frame.h"
#include "core/shell/main_window_core.h"
#include "core/shell/messages.h"

namespace gimbal {
namespace {

// The length field a reply needs so that every field of its code lies inside
// the frame; 0 for codes that are not decoded.
int RequiredLength(std::uint8_t code) {
    switch (code) {
        case CMD_READ_VERSION:
        case CMD_JOYSTICK_MIDDLE:
            return 10;
        case CMD_JOYSTICK_UP:
        case CMD_JOYSTICK_DOWN:
        case CMD_JOYSTICK_LEFT:
        case CMD_JOYSTICK_RIGHT:
            return 8;
        case CMD_INIT_GYRO:
            return 12;
        case CMD_ACC:
            return 13;
        case CMD_RESET_PARAMS:
        case CMD_SAVE_ALL:
        case CMD_SAVE_JOYSTICK:
            return 6;
        default:
            return 0;
    }
}

int Int16At(const std::uint8_t* frame, int offset) {
    return static_cast<std::int16_t>(frame[offset] | (frame[offset + 1] << 8));
}

}  // namespace

void MainWindowCore::OnSendCommand(std::uint8_t* send_buf, int payload_len) {
    if (m_pLink->m_open == 0) {
        view_.MessageBox({std::string(fixed_text::kOpenPortFirst), {}, {}});
        return;
    }
    // The frame is completed inside the sender's buffer; refuse what cannot fit.
    if (send_buf == nullptr || payload_len < 0 || payload_len > kSendBufSize - frame::kOverhead)
        return;
    m_pLink->SendFrame(send_buf, payload_len);
}

// A reply shorter than its code's fields carries no values: it is ignored as
// a whole rather than decoded from bytes that belong to no field.
void MainWindowCore::OnCalibrationReply(const std::uint8_t* frame) {
    const int length = frame::DeclaredLength(frame);
    if (length < 6) return;  // no command code inside the frame
    const std::uint8_t code = frame[5];
    const int required = RequiredLength(code);
    if (required == 0 || length < required) return;

    constexpr Page kAttitude = Page::Setting;
    constexpr Page kJoystick = Page::CalibrBotton;
    auto status = [this](Page page, int string_id) {
        view_.SetControlText(page, idc::Status, LoadText(string_id));
    };

    switch (code) {
        case CMD_READ_VERSION: {
            const double hw = frame[7] + frame[6] / 1000.0;
            const double fw = frame[9] + frame[8] / 1000.0;
            // String 143 is a literal of the table, so its view is terminated.
            char s_TempBuf[64];
            std::snprintf(s_TempBuf, sizeof s_TempBuf, LoadText(143).data(), hw, fw);
            view_.SetControlText(kAttitude, idc::Status, s_TempBuf);
            break;
        }
        case CMD_JOYSTICK_UP:
            view_.SetDlgItemInt(kJoystick, idc::Value1, Int16At(frame, 6));
            status(kJoystick, 158);
            break;
        case CMD_JOYSTICK_DOWN:
            view_.SetDlgItemInt(kJoystick, idc::Value1, Int16At(frame, 6));
            status(kJoystick, 159);
            break;
        case CMD_JOYSTICK_MIDDLE:
            view_.SetDlgItemInt(kJoystick, idc::Value1, Int16At(frame, 6));
            view_.SetDlgItemInt(kJoystick, idc::Value2, Int16At(frame, 8));
            status(kJoystick, 162);
            break;
        case CMD_JOYSTICK_LEFT:
            view_.SetDlgItemInt(kJoystick, idc::Value1, Int16At(frame, 6));
            status(kJoystick, 160);
            break;
        case CMD_JOYSTICK_RIGHT:
            view_.SetDlgItemInt(kJoystick, idc::Value1, Int16At(frame, 6));
            status(kJoystick, 161);
            break;
        case CMD_INIT_GYRO:
            status(kAttitude, 139);
            view_.SetDlgItemInt(kAttitude, idc::GyroX, Int16At(frame, 6));
            view_.SetDlgItemInt(kAttitude, idc::GyroY, Int16At(frame, 8));
            view_.SetDlgItemInt(kAttitude, idc::GyroZ, Int16At(frame, 10));
            view_.EnableControl(kAttitude, idc::InitGyro, true);
            view_.EnableControl(kAttitude, idc::CalibrAcc, true);
            timers_.KillTimer(TIMER_CALIBRATION);
            break;
        case CMD_ACC:
            if (frame[6] == kAccCalibrate) {
                status(kAttitude, 140);
                view_.EnableControl(kAttitude, idc::CalibrAcc, true);
                view_.EnableControl(kAttitude, idc::InitGyro, true);
                timers_.KillTimer(TIMER_CALIBRATION);
            } else if (frame[6] == kAccRead) {
                status(kAttitude, 141);
            }
            view_.SetDlgItemInt(kAttitude, idc::AccX, Int16At(frame, 7));
            view_.SetDlgItemInt(kAttitude, idc::AccY, Int16At(frame, 9));
            view_.SetDlgItemInt(kAttitude, idc::AccZ, Int16At(frame, 11));
            break;
        case CMD_RESET_PARAMS:
            status(kAttitude, 142);
            break;
        case CMD_SAVE_ALL:
            if (m_currentTab == kAttitudeTab)
                status(kAttitude, 144);
            else if (m_currentTab == kJoystickTab)
                status(kJoystick, 165);
            break;
        case CMD_SAVE_JOYSTICK:
            status(kJoystick, 165);
            break;
        default:
            break;
    }
    if (reply_observer_) reply_observer_(frame);
}

}  // namespace gimbal
