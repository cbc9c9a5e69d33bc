#include "apps/gimbal-tool/pages/prop_calibr_botton.h"

#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "apps/gimbal-tool/pages/window_messages.h"
#include "core/calibration/commands.h"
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
    Place(new QGroupBox(QStringLiteral("五向键校准"), this), layout::kCalibrBottonPage,
          idc::JoystickGroup, u);

    struct Button {
        int id;
        const char* text;
    };
    static constexpr Button kButtons[] = {
        {idc::Up, "上"},    {idc::Left, "左"}, {idc::Middle, "中"},
        {idc::Right, "右"}, {idc::Down, "下"}, {idc::Save, "保存"},
    };
    for (const Button& b : kButtons) {
        auto* button = Place(new QPushButton(QString::fromUtf8(b.text), this),
                             layout::kCalibrBottonPage, b.id, u);
        // What a button sends is its row of the command table.
        const CalibrationCommand* command = FindCalibrationButton(Page::CalibrBotton, b.id);
        if (command == nullptr) continue;
        connect(button, &QPushButton::clicked, this, [this, command] { core_.Click(*command); });
    }

    Place(new QLabel(QStringLiteral("Value1:"), this), layout::kCalibrBottonPage, idc::Value1Label,
          u);
    Place(new QLabel(QStringLiteral("Value2:"), this), layout::kCalibrBottonPage, idc::Value2Label,
          u);
    Place(new QLineEdit(this), layout::kCalibrBottonPage, idc::Value1, u);
    Place(new QLineEdit(this), layout::kCalibrBottonPage, idc::Value2, u);

    help_ = Place(new QPushButton(QStringLiteral("帮助<<"), this), layout::kCalibrBottonPage,
                  idc::Help, u);
    connect(help_, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });

    // Keeps "Static" until the first reply or click.
    m_status = Place(new StatusLine(QStringLiteral("Static"), this), layout::kCalibrBottonPage,
                     idc::Status, u);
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
