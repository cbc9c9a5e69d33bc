// The three pages (templates 107, 108, 109) and the About box (template 100).
// The pages hold no logic of their own: their buttons reach the main window
// by its messages, the calibration buttons with their row of the command
// table.

#include "apps/gimbal-tool-win/main_dialog.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/dialog/attitude_boxes.h"
#include "core/dialog/calibration_buttons.h"
#include "core/dialog/messages.h"
#include "core/res/string_table.h"

namespace gimbal::win {
namespace {

// Keeps the creation parameter of WM_INITDIALOG in the page's DWLP_USER slot, and later messages
// read it back from there. Windows sends a dialog some messages, such as WM_SETFONT, before
// WM_INITDIALOG; for those the result is null, so callers test it before use.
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
    // Within one thread this runs the main window's procedure before it returns; the procedure's
    // result is dropped either way.
    SendNotifyMessageW(main, message, wparam, lparam);
}

// A calibration button: WM_SEND_COMMAND takes its row of the command table to
// the main window.
INT_PTR ClickCalibrationButton(HWND page, Page which, int id) {
    const CalibrationCommand* command = FindCalibrationButton(which, id);
    // FALSE leaves the click unhandled, so a button with no row in the table sends nothing.
    if (command == nullptr) return FALSE;
    NotifyMainWindow(page, WM_SEND_COMMAND, CommandRow(*command), 0);
    return TRUE;
}

// STN_CLICKED and BN_CLICKED are both 0, so only the id tells a click on Status from a button's.
// Callers ask this before their BN_CLICKED test, or the click would go on to the calibration
// lookup.
bool ClickedStatus(WPARAM wparam) {
    return LOWORD(wparam) == idc::Status && HIWORD(wparam) == STN_CLICKED;
}

// Reads at most 31 characters plus the terminator; longer text is cut, and an empty box gives an
// empty string.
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
    // Both brushes are shared by every call and made on first need, so repainting creates no
    // further ones.
    static HBRUSH green = nullptr;
    static HBRUSH red = nullptr;
    MainDialog* owner = Owner(page, message, lparam);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_TIMER:
            // Other timer ids are swallowed too: TRUE is returned whether or not the core was
            // called.
            if (owner != nullptr && wparam == TIMER_CALIBRATION)
                owner->core().OnTimer(TIMER_CALIBRATION);
            return TRUE;
        case WM_CTLCOLOREDIT: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
            // The ids from AccX to GyroZ must be consecutive: this test, the loop below and the
            // repaint under EN_CHANGE all count through them. Other edits keep their default
            // colours.
            if (id < idc::AccX || id > idc::GyroZ) return FALSE;
            std::string texts[6];
            for (int i = 0; i < 6; ++i) texts[i] = BoxText(page, idc::AccX + i);
            const AttitudeBoxTexts boxes{{texts[0], texts[1], texts[2]},
                                         {texts[3], texts[4], texts[5]}};
            const bool is_green = AttitudeBoxColour(id, boxes) == BoxColour::green;
            const COLORREF colour = is_green ? RGB(0, 255, 0) : RGB(255, 0, 0);
            // A reference, so that a newly made brush lands in the static variable and is found
            // again at the next paint.
            HBRUSH& brush = is_green ? green : red;
            if (brush == nullptr) brush = CreateSolidBrush(colour);
            // The background colour fills behind the characters and the returned brush fills the
            // rest of the box, so both need the same colour.
            SetBkColor(reinterpret_cast<HDC>(wparam), colour);
            // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself, not TRUE.
            return reinterpret_cast<INT_PTR>(brush);
        }
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            if (ClickedStatus(wparam)) {
                if (owner != nullptr) owner->core().OnStnClickedStatus(Page::Setting);
                return TRUE;
            }
            // Invalidating only marks the boxes; their colours are worked out afresh when each one
            // paints and sends WM_CTLCOLOREDIT.
            if (HIWORD(wparam) == EN_CHANGE && id >= idc::AccX && id <= idc::GyroZ) {
                // Each box is judged against the others: repaint all six.
                for (int box = idc::AccX; box <= idc::GyroZ; ++box)
                    InvalidateRect(GetDlgItem(page, box), nullptr, TRUE);
                return TRUE;
            }
            if (HIWORD(wparam) != BN_CLICKED) return FALSE;
            return ClickCalibrationButton(page, Page::Setting, id);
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
        if (owner != nullptr) owner->core().OnStnClickedStatus(Page::CalibrBotton);
        return TRUE;
    }
    if (HIWORD(wparam) != BN_CLICKED) return FALSE;
    const int id = LOWORD(wparam);
    // Help has a message of its own, so it is picked out before the rest go to the command table.
    if (id == idc::Help) {
        NotifyMainWindow(page, WM_SHOW_HELP, 0, 0);
        return TRUE;
    }
    return ClickCalibrationButton(page, Page::CalibrBotton, id);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    // Escape and the close box arrive as IDCANCEL, so this one test covers every way of closing.
    // The id becomes the result of the modal call.
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace gimbal::win
