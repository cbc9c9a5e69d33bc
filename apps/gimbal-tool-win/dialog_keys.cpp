#include "apps/gimbal-tool-win/dialog_keys.h"

#include <algorithm>
#include <vector>

namespace gimbal::win {
namespace {

bool IsPushButton(HWND control) {
    const auto code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The controls Tab visits, in order: those of `parent` that are shown,
// enabled and tab stops, with a control parent (the tab control, the page
// that is shown) standing for its own.
void CollectTabStops(HWND parent, std::vector<HWND>& stops) {
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) continue;
        if ((static_cast<DWORD>(GetWindowLongW(c, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT) != 0)
            CollectTabStops(c, stops);
        else if ((style & WS_TABSTOP) != 0)
            stops.push_back(c);
    }
}

// Moves the focus to the next (or previous) tab stop through the main
// window and the page that is shown. The dialog manager's own walk does not
// leave a page once it is in it.
void MoveFocus(HWND main, HWND focus, bool backwards) {
    std::vector<HWND> stops;
    CollectTabStops(main, stops);
    if (stops.empty()) return;
    const auto at = std::find_if(stops.begin(), stops.end(), [focus](HWND stop) {
        return stop == focus || IsChild(stop, focus);
    });
    std::size_t next = 0;
    if (at != stops.end()) {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    } else if (backwards) {
        next = stops.size() - 1;
    }
    SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[next]), TRUE);
}

}  // namespace

bool RouteDialogKey(HWND main, MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_TAB)) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(main, focus)) {
            const auto wants =
                SendMessageW(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (msg->wParam == VK_TAB && (wants & DLGC_WANTTAB) == 0 &&
                (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
                MoveFocus(main, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
                return true;
            }
            if (msg->wParam == VK_RETURN && IsWindowEnabled(focus) && IsPushButton(focus)) {
                SendMessageW(GetParent(focus), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                             reinterpret_cast<LPARAM>(focus));
                return true;
            }
        }
    }
    return IsDialogMessageW(main, msg) != FALSE;
}

}  // namespace gimbal::win
