/*
 * Fills the joystick calibration page from its template and routes its clicks two ways. The
 * position buttons and Help send messages to the main window through DialogPage, while a click on
 * the status line calls the core directly. The page keeps references to the core and the view, so
 * both must outlive it.
 */
#include "apps/gimbal-tool/pages/prop_calibr_botton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/dialog/calibration_buttons.h"
#include "core/dialog/main_window_core.h"
#include "core/dialog/messages.h"
#include "core/res/dialog_layout.h"

namespace gimbal::gui {

CPropCalibrBotton::CPropCalibrBotton(MainWindowCore& core, View& view, QWidget* parent)
    : DialogPage(parent), core_(core), view_(view) {
    // Set before the units are computed, since they are measured from this font; the child widgets
    // inherit it too.
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    resize(u.Size(layout::kCalibrBottonPage));

    // The template's own texts are Chinese; the language switch relabels them.
    Place(new QGroupBox(TemplateText(layout::kCalibrBottonPage, idc::JoystickGroup), this),
          layout::kCalibrBottonPage, idc::JoystickGroup, u);

    // Created after the group box because Qt stacks later siblings on top. If the box came last,
    // it would cover the buttons and take their clicks.
    PlaceCalibrationButtons(view, Page::CalibrBotton, layout::kCalibrBottonPage, u);

    Place(new QLabel(TemplateText(layout::kCalibrBottonPage, idc::Value1Label), this),
          layout::kCalibrBottonPage, idc::Value1Label, u);
    Place(new QLabel(TemplateText(layout::kCalibrBottonPage, idc::Value2Label), this),
          layout::kCalibrBottonPage, idc::Value2Label, u);
    // The boxes start empty and are registered under their ids, which is how Control(id) finds
    // them later.
    for (const int id : ReadingBoxes(Page::CalibrBotton))
        Place(new QLineEdit(this), layout::kCalibrBottonPage, id, u);

    auto* help = Place(new QPushButton(TemplateText(layout::kCalibrBottonPage, idc::Help), this),
                       layout::kCalibrBottonPage, idc::Help, u);
    connect(help, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });

    // Keeps "Static" until the first reply or click.
    m_status = Place(new StatusLine(TemplateText(layout::kCalibrBottonPage, idc::Status), this),
                     layout::kCalibrBottonPage, idc::Status, u);
    m_status->SetOnClicked([this] { OnStnClickedStatus(); });
}

void CPropCalibrBotton::OnBnClickedHelp() {
    NotifyMainWindow(view_, WM_SHOW_HELP);
}

void CPropCalibrBotton::OnStnClickedStatus() {
    // Passes the page along, so the core knows which page's status line was clicked.
    core_.OnStnClickedStatus(Page::CalibrBotton);
}

}  // namespace gimbal::gui
