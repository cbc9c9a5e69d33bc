#include "apps/gimbal-tool/pages/dialog_page.h"

#include <QPushButton>

#include "core/dialog/calibration_buttons.h"
#include "core/dialog/main_window_core.h"
#include "core/res/dialog_layout.h"

namespace gimbal::gui {

QString TemplateText(int dialog, int id) {
    const layout::Control* control = layout::FindControl(dialog, id);
    if (control == nullptr) return {};
    return QString::fromUtf8(control->text.data(), static_cast<qsizetype>(control->text.size()));
}

void DialogPage::MoveWindow(const QRect& area) {
    setGeometry(area);
    const QRect page(QPoint(0, 0), area.size());
    for (const auto& [id, control] : controls_) {
        if (!page.contains(control->geometry())) control->setGeometry(control->geometry() & page);
    }
}

void DialogPage::PlaceCalibrationButtons(MainWindowCore& core, Page page, int dialog,
                                         const DialogUnits& units) {
    for (const CalibrationButton& b : CalibrationButtonTable()) {
        if (b.page != page) continue;
        auto* button =
            Place(new QPushButton(TemplateText(dialog, b.button), this), dialog, b.button, units);
        const CalibrationCommand* command = CommandOf(b);
        connect(button, &QPushButton::clicked, this, [&core, command] { core.Click(*command); });
    }
}

}  // namespace gimbal::gui
