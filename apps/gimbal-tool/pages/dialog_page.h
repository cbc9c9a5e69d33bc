#pragma once
// A child dialog built from a template: its controls are addressed by their
// resource ids, as the core addresses them through the View.
#include <cstdint>
#include <map>

#include <QString>
#include <QWidget>

#include "apps/gimbal-tool/dialog_units.h"
#include "core/dialog/messages.h"

namespace gimbal {
class View;
}

namespace gimbal::gui {

// The template text of control `id` of template `dialog` (empty for none).
QString TemplateText(int dialog, int id);

class DialogPage : public QWidget {
  public:
    using QWidget::QWidget;

    // Puts the page at `area` of the tab control. That area is the control's
    // width less 10 pixels, narrower at the usual fonts than the 217 and 219
    // dialog units the templates' widest controls span: such a control is
    // trimmed to end at the page's edge, right or bottom, so that its border
    // shows whole instead of being cut off inside the pane.
    void MoveWindow(const QRect& area);

    // The control with resource id `id`, or nullptr.
    QWidget* Control(int id) const {
        auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : it->second;
    }

  protected:
    // Places `control` where template `dialog` puts control `id` and
    // registers it under `id`.
    template <typename T>
    T* Place(T* control, int dialog, int id, const DialogUnits& units) {
        control->setGeometry(units.Place(dialog, id));
        control->setObjectName(QStringLiteral("idc_%1").arg(id));
        controls_[id] = control;
        return control;
    }

    // The calibration buttons the command table puts on `page`, with their
    // template texts; a click sends WM_SEND_COMMAND with the button's row of
    // the command table to the main window, or `view` says there is none.
    void PlaceCalibrationButtons(View& view, Page page, int dialog, const DialogUnits& units);

    // Sends `message` to the main window, or `view` says there is none.
    void NotifyMainWindow(View& view, unsigned message, std::uintptr_t wparam = 0);

    std::map<int, QWidget*> controls_;
};

}  // namespace gimbal::gui
