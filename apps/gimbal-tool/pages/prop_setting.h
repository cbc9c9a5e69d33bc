#pragma once
// The Attitude Calibration page (template 108, tab 1). Its buttons send their
// rows of the command table to the main window; the core writes the
// readings, the status line and the button states back through the View by
// control id. The page's own job is
// to colour the six reading boxes by the plausibility rule.
#include <array>

#include <QColor>

#include "apps/gimbal-tool/pages/dialog_page.h"
#include "apps/gimbal-tool/pages/status_line.h"

class QLineEdit;

namespace gimbal {
class MainWindowCore;
class View;
}  // namespace gimbal

namespace gimbal::gui {

class CPropSetting : public DialogPage {
  public:
    static constexpr int kTemplateId = 108;
    static inline const QColor kGreen{0, 255, 0};
    static inline const QColor kRed{255, 0, 0};

    // `view` shows the message box when the page sits in no main window.
    CPropSetting(MainWindowCore& core, View& view, QWidget* parent = nullptr);

    // Empties the status line (start-up and language switch).
    void ClearStatus();
    void OnStnClickedStatus();

    StatusLine* status() const { return m_status; }

  private:
    // Recolours all six boxes from their current texts: a change in one
    // accelerometer box can change the verdict of the other two.
    void ColourBoxes();

    MainWindowCore& core_;
    StatusLine* m_status = nullptr;
    std::array<QLineEdit*, 6> boxes_{};  // idc::AccX .. idc::GyroZ
};

}  // namespace gimbal::gui
