/*
 * Shared groundwork for the tab pages: it looks up template texts, trims controls to the page,
 * creates the calibration buttons and passes clicks to the main window. Controls have to be
 * registered through Place before MoveWindow, which only walks that map.
 */
#include "apps/gimbal-tool/pages/dialog_page.h"

#include <string>

#include <QPushButton>

#include "apps/gimbal-tool/pages/window_messages.h"
#include "apps/gimbal-tool/qt_text.h"
#include "core/dialog/calibration_buttons.h"
#include "core/dialog/view.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace gimbal::gui {

QString TemplateText(int dialog, int id) {
    const layout::Control* control = layout::FindControl(dialog, id);
    if (control == nullptr) return {};
    return Utf8(control->text);
}

void DialogPage::MoveWindow(const QRect& area) {
    setGeometry(area);
    const QRect page(QPoint(0, 0), area.size());
    // Geometry is relative to the page, hence the rectangle at 0,0. On a page 200 wide, a control
    // at x 10 with width 205 is cut to width 190. Trimming only shrinks: a later, larger area does
    // not widen it again.
    for (const auto& [id, control] : controls_) {
        if (!page.contains(control->geometry())) control->setGeometry(control->geometry() & page);
    }
}

void DialogPage::PlaceCalibrationButtons(View& view, Page page, int dialog,
                                         const DialogUnits& units) {
    for (const CalibrationButton& b : CalibrationButtonTable()) {
        if (b.page != page) continue;
        auto* button =
            Place(new QPushButton(TemplateText(dialog, b.button), this), dialog, b.button, units);
        // The row is worked out once and captured by value, while the view is captured by
        // reference and so must outlive the button.
        const std::uintptr_t row = CommandRow(*CommandOf(b));
        connect(button, &QPushButton::clicked, this,
                [this, &view, row] { NotifyMainWindow(view, WM_SEND_COMMAND, row); });
    }
}

void DialogPage::NotifyMainWindow(View& view, unsigned message, std::uintptr_t wparam) {
    // Looked up on each call, so a page can be built before it sits in a main window.
    MainWindowMessages* window = FindMainWindow(this);
    if (window == nullptr) {
        view.MessageBox({std::string(fixed_text::kNoParentWindow), {}, {}});
        return;
    }
    window->SendNotifyMessage(message, wparam, 0);
}

}  // namespace gimbal::gui
