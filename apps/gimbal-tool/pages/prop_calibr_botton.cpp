#include "apps/gimbal-tool/pages/prop_calibr_botton.h"

#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "apps/gimbal-tool/pages/window_messages.h"
#include "core/dialog/main_window_core.h"
#include "core/dialog/messages.h"
#include "core/dialog/view.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace gimbal::gui {
namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CPropCalibrBotton::CPropCalibrBotton(MainWindowCore& core, View& view, QWidget* parent)
    : DialogPage(parent), core_(core), view_(view) {
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    resize(u.Size(layout::kCalibrBottonPage));

    // The template's own texts are Chinese; the language switch relabels them.
    Place(new QGroupBox(TemplateText(layout::kCalibrBottonPage, idc::JoystickGroup), this),
          layout::kCalibrBottonPage, idc::JoystickGroup, u);

    PlaceCalibrationButtons(core_, Page::CalibrBotton, layout::kCalibrBottonPage, u);

    Place(new QLabel(TemplateText(layout::kCalibrBottonPage, idc::Value1Label), this),
          layout::kCalibrBottonPage, idc::Value1Label, u);
    Place(new QLabel(TemplateText(layout::kCalibrBottonPage, idc::Value2Label), this),
          layout::kCalibrBottonPage, idc::Value2Label, u);
    Place(new QLineEdit(this), layout::kCalibrBottonPage, idc::Value1, u);
    Place(new QLineEdit(this), layout::kCalibrBottonPage, idc::Value2, u);

    help_ = Place(new QPushButton(TemplateText(layout::kCalibrBottonPage, idc::Help), this),
                  layout::kCalibrBottonPage, idc::Help, u);
    connect(help_, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });

    // Keeps "Static" until the first reply or click.
    m_status = Place(new StatusLine(TemplateText(layout::kCalibrBottonPage, idc::Status), this),
                     layout::kCalibrBottonPage, idc::Status, u);
    m_status->SetOnClicked([this] { OnStnClickedStatus(); });
}

void CPropCalibrBotton::SetHelpShown(int shown) {
    m_helpShown = shown;
    help_->setText(Utf8(core_.LoadText(shown == 1 ? StringId::help_shown : StringId::help_hidden)));
}

void CPropCalibrBotton::OnBnClickedHelp() {
    const int wide = m_helpShown == 1 ? 0 : 1;
    SetHelpShown(wide);
    MainWindowMessages* main_window = FindMainWindow(this);
    if (main_window == nullptr) {
        view_.MessageBox({std::string(fixed_text::kNoParentWindow), {}, {}});
        return;
    }
    main_window->SendNotifyMessage(WM_SHOW_HELP, static_cast<std::uintptr_t>(wide), 0);
}

void CPropCalibrBotton::OnStnClickedStatus() {
    m_status->clear();
}

}  // namespace gimbal::gui
