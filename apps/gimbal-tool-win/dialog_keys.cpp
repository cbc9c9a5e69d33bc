#include "apps/gimbal-tool-win/dialog_keys.h"

#include <algorithm>
#include <vector>

namespace gimbal::win {
namespace {

bool IsPushButton(HWND control) {
    const auto code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Whether `control` and every window between it and `main` are enabled.
bool TakesInput(HWND main, HWND control) {
    for (HWND w = control; w != nullptr && w != main; w = GetParent(w))
        if (!IsWindowEnabled(w)) return false;
    return true;
}

// The controls Tab visits, in order: those of `parent` that are shown,
// enabled and tab stops, inside the main window's client area (the help
// panel is outside it while the window is narrow), each followed by its own
// when it is a control parent (the tab control and the page that is shown).
void CollectTabStops(HWND main, HWND parent, std::vector<HWND>& stops) {
    RECT client;
    GetClientRect(main, &client);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) continue;
        RECT place, seen;
        GetWindowRect(c, &place);
        if (!IntersectRect(&seen, &place, &client)) continue;
        if ((style & WS_TABSTOP) != 0) stops.push_back(c);
        if ((static_cast<DWORD>(GetWindowLongW(c, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT) != 0)
            CollectTabStops(main, c, stops);
    }
}

// Moves the focus to the next (or previous) tab stop through the main
// window and the page that is shown. The dialog manager's own walk does not
// leave a page once it is in it.
void MoveFocus(HWND main, HWND focus, bool backwards) {
    std::vector<HWND> stops;
    CollectTabStops(main, main, stops);
    if (stops.empty()) return;
    const auto at = std::find(stops.begin(), stops.end(), focus);
    std::size_t next = 0;
    if (at != stops.end()) {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    } else if (backwards) {
        next = stops.size() - 1;
    }
    SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[next]), TRUE);
}

// Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, as a click on its
// header would choose it.
void TurnPage(HWND main, bool backwards) {
    HWND tab = GetDlgItem(main, idc::TabControl);
    if (tab == nullptr || !IsWindowEnabled(tab) || !IsWindowVisible(tab)) return;
    const auto count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    const auto now = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    if (count < 2) return;
    const int next = ((now < 0 ? 0 : now) + (backwards ? count - 1 : 1)) % count;
    NMHDR header = {tab, static_cast<UINT_PTR>(idc::TabControl),
                    static_cast<UINT>(TCN_SELCHANGING)};
    if (SendMessageW(main, WM_NOTIFY, idc::TabControl, reinterpret_cast<LPARAM>(&header)) != 0)
        return;  // the window keeps the page
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
    header.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageW(main, WM_NOTIFY, idc::TabControl, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

bool RouteDialogKey(HWND main, MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB &&
        (GetKeyState(VK_CONTROL) & 0x8000) != 0 &&
        (msg->hwnd == main || IsChild(main, msg->hwnd))) {
        TurnPage(main, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_TAB)) {
        HWND focus = GetFocus();
        if (focus != nullptr && (focus == main || IsChild(main, focus))) {
            const auto wants =
                SendMessageW(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (msg->wParam == VK_TAB && (wants & DLGC_WANTTAB) == 0 &&
                (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
                MoveFocus(main, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
                return true;
            }
            if (msg->wParam == VK_RETURN && IsPushButton(focus)) {
                // A button on a disabled page keeps the focus (Download
                // while its upgrade runs, the tab control disabled) but takes
                // no key: Enter is the dialog's OK then.
                if (TakesInput(main, focus))
                    SendMessageW(GetParent(focus), WM_COMMAND,
                                 MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(focus));
                else
                    SendMessageW(main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return true;
            }
        }
    }
    return IsDialogMessageW(main, msg) != FALSE;
}

}  // namespace gimbal::win
