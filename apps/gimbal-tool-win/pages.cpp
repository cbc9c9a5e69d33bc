// The three pages (templates 107, 108, 109) and the About box (template 100).
// The pages hold no logic of their own: their buttons reach the main window
// by its messages, or the core's page operations.

#include "apps/gimbal-tool-win/main_dialog.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/calibration/commands.h"
#include "core/calibration/plausibility.h"
#include "core/dialog/messages.h"
#include "core/link/frame.h"
#include "core/res/string_table.h"

namespace gimbal::win {
namespace {

MainDialog* Owner(HWND page, UINT message, LPARAM lparam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(page, DWLP_USER, lparam);
    return reinterpret_cast<MainDialog*>(GetWindowLongPtrW(page, DWLP_USER));
}

// Sends `message` to the main window, or says that there is none.
void NotifyMainWindow(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND main = FindMainWindow(page);
    if (main == nullptr) {
        MessageBoxW(page, Widen(fixed_text::kNoParentWindow).c_str(), nullptr, MB_OK);
        return;
    }
    SendNotifyMessageW(main, message, wparam, lparam);
}

// A calibration command without a reply window: the page frames nothing
// itself, it hands its SendBuf to the main window (message 2032).
void SendCommand(HWND page, std::uint8_t board, std::uint8_t code,
                 std::optional<std::uint8_t> parameter) {
    std::uint8_t SendBuf[kSendBufSize] = {};
    const int index = BuildCommandPayload(SendBuf, board, code, parameter);
    NotifyMainWindow(page, WM_SEND_COMMAND, reinterpret_cast<WPARAM>(SendBuf),
                     index - frame::kPayloadOffset);
}

bool ClickedStatus(WPARAM wparam) {
    return LOWORD(wparam) == idc::Status && HIWORD(wparam) == STN_CLICKED;
}

std::string BoxText(HWND page, int id) {
    wchar_t text[32] = {};
    GetDlgItemTextW(page, id, text, 32);
    return Narrow(text);
}

}  // namespace

INT_PTR CALLBACK DownloadPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    Owner(page, message, lparam);
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wparam)) {
        case idc::OpenFile:
            NotifyMainWindow(page, WM_OPEN_FIRMWARE_FILE, 0, 0);
            return TRUE;
        case idc::Download:
            NotifyMainWindow(page, WM_DOWNLOAD_FIRMWARE, 0, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK SettingPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    static HBRUSH green = nullptr;
    static HBRUSH red = nullptr;
    MainDialog* owner = Owner(page, message, lparam);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_TIMER:
            if (owner != nullptr && wparam == TIMER_CALIBRATION)
                owner->core().OnTimer(TIMER_CALIBRATION);
            return TRUE;
        case WM_CTLCOLOREDIT: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
            if (id < idc::AccX || id > idc::GyroZ) return FALSE;
            std::string texts[6];
            for (int i = 0; i < 6; ++i) texts[i] = BoxText(page, idc::AccX + i);
            const AttitudeBoxTexts boxes{{texts[0], texts[1], texts[2]},
                                         {texts[3], texts[4], texts[5]}};
            const bool is_green = AttitudeBoxColour(id, boxes) == BoxColour::green;
            const COLORREF colour = is_green ? RGB(0, 255, 0) : RGB(255, 0, 0);
            HBRUSH& brush = is_green ? green : red;
            if (brush == nullptr) brush = CreateSolidBrush(colour);
            SetBkColor(reinterpret_cast<HDC>(wparam), colour);
            return reinterpret_cast<INT_PTR>(brush);
        }
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            if (ClickedStatus(wparam)) {
                SetDlgItemTextW(page, idc::Status, L"");
                return TRUE;
            }
            if (HIWORD(wparam) == EN_CHANGE && id >= idc::AccX && id <= idc::GyroZ) {
                // Each box is judged against the others: repaint all six.
                for (int box = idc::AccX; box <= idc::GyroZ; ++box)
                    InvalidateRect(GetDlgItem(page, box), nullptr, TRUE);
                return TRUE;
            }
            if (HIWORD(wparam) != BN_CLICKED || owner == nullptr) return FALSE;
            switch (id) {
                case idc::InitGyro:
                    owner->core().ClickButton(Page::Setting, idc::InitGyro);
                    return TRUE;
                case idc::CalibrAcc:
                    owner->core().ClickButton(Page::Setting, idc::CalibrAcc);
                    return TRUE;
                case idc::ReadAcc:
                    SendCommand(page, kBoardId1, CMD_ACC, kAccRead);
                    return TRUE;
                case idc::ResetPara:
                    SendCommand(page, kBoardId1, CMD_RESET_PARAMS, 1);
                    return TRUE;
                case idc::ReadVer:
                    SendCommand(page, kBoardId3, CMD_READ_VERSION, std::nullopt);
                    return TRUE;
                case idc::SaveAll:
                    SendCommand(page, kBoardAll, CMD_SAVE_ALL, std::nullopt);
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK CalibrBottonPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    MainDialog* owner = Owner(page, message, lparam);
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (ClickedStatus(wparam)) {
        SetDlgItemTextW(page, idc::Status, L"");
        return TRUE;
    }
    if (HIWORD(wparam) != BN_CLICKED || owner == nullptr) return FALSE;
    struct Button {
        int id;
        std::uint8_t code;
    };
    static constexpr Button kButtons[] = {
        {idc::Up, CMD_JOYSTICK_UP},         {idc::Down, CMD_JOYSTICK_DOWN},
        {idc::Middle, CMD_JOYSTICK_MIDDLE}, {idc::Left, CMD_JOYSTICK_LEFT},
        {idc::Right, CMD_JOYSTICK_RIGHT},   {idc::Save, CMD_SAVE_JOYSTICK},
    };
    const int id = LOWORD(wparam);
    if (id == idc::Help) {
        owner->OnBnClickedHelp();
        return TRUE;
    }
    for (const Button& b : kButtons) {
        if (b.id == id) {
            SendCommand(page, kBoardId3, b.code, std::nullopt);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace gimbal::win
