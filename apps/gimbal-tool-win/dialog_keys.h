#pragma once
// The keyboard of the main window and its pages, as in a Windows dialog: Tab
// and Shift+Tab run through the serial bar, the tab control, the page that is
// shown and, while the window is wide, the help panel (the dialog manager's
// own walk stays in a page once in it); Ctrl+Tab and Ctrl+Shift+Tab turn to
// the next and the previous page;
// Enter on a focused push button clicks that button on the dialog that holds
// it (the dialog manager would send the click to the main window, where a
// page's button id means another control or nothing); Escape, and Enter
// away from a push button, are the main window's Cancel and OK.
#include "apps/gimbal-tool-win/win32.h"

namespace gimbal::win {

// Handles `msg` if it is the main window's keyboard input; true when it was
// taken (translated and dispatched), so the loop must not dispatch it again.
bool RouteDialogKey(HWND main, MSG* msg);

}  // namespace gimbal::win
