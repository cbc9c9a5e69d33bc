#pragma once
// The Calibration Joystick page (template 109, tab 2): five position buttons,
// Save, the two reading boxes the core fills, and the Help button that asks
// the main window to widen or narrow itself around the help panel.
#include "apps/gimbal-tool/pages/dialog_page.h"
#include "apps/gimbal-tool/pages/status_line.h"

class QPushButton;

namespace gimbal {
class MainWindowCore;
class View;
}  // namespace gimbal

namespace gimbal::gui {

class CPropCalibrBotton : public DialogPage {
  public:
    static constexpr int kTemplateId = 109;

    // `view` shows the message box when the page sits in no main window.
    CPropCalibrBotton(MainWindowCore& core, View& view, QWidget* parent = nullptr);

    // Sets the Help state and labels the button in the current language,
    // without touching the window's width.
    void SetHelpShown(int shown);
    // Flips the Help state and sends WM_SHOW_HELP (1 wide, 0 narrow) to the
    // main window, which has resized itself when this returns.
    void OnBnClickedHelp();
    void OnStnClickedStatus();

    StatusLine* m_status = nullptr;
    // 1 while the button reads "Help<<" and the window is wide.
    int m_helpShown = 1;

  private:
    MainWindowCore& core_;
    View& view_;
    QPushButton* help_ = nullptr;
};

}  // namespace gimbal::gui
