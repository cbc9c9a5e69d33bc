#pragma once
// The Calibration Joystick page (template 109, tab 2): five position buttons,
// Save, the two reading boxes the core fills, and the Help button, whose
// state, label and window width the core keeps.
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

    // WM_SHOW_HELP to the main window, whose presenter flips the help panel.
    void OnBnClickedHelp();
    void OnStnClickedStatus();

    StatusLine* status() const { return m_status; }

  private:
    MainWindowCore& core_;
    View& view_;
    StatusLine* m_status = nullptr;
};

}  // namespace gimbal::gui
