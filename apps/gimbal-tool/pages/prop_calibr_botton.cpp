#include "apps/gimbal-tool/pages/prop_calibr_botton.h"

#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "apps/gimbal-tool/pages/window_messages.h"
#include "core/calibration/commands.h"
#include "core/res/string_table.h"
#include "core/shell/main_window_core.h"
#include "core/shell/messages.h"
#include "core/shell/view.h"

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
    resize(u.X(221), u.Y(113));

    // The template's own texts are Chinese; the language switch relabels them.
    Place(new QGroupBox(QStringLiteral("五向键校准"), this), idc::JoystickGroup, u, 0, 0, 219, 85);

    struct Button {
        int id;
        const char* text;
        int x, y;
    };
    static constexpr Button kButtons[] = {
        {idc::Up, "上", 49, 17},    {idc::Left, "左", 10, 40}, {idc::Middle, "中", 49, 40},
        {idc::Right, "右", 88, 40}, {idc::Down, "下", 49, 63}, {idc::Save, "保存", 136, 63},
    };
    for (const Button& b : kButtons) {
        auto* button =
            Place(new QPushButton(QString::fromUtf8(b.text), this), b.id, u, b.x, b.y, 33, 14);
        // What a button sends is its row of the command table.
        const CalibrationCommand* command = FindCalibrationButton(Page::CalibrBotton, b.id);
        if (command == nullptr) continue;
        const auto click = command->click;
        connect(button, &QPushButton::clicked, this, [this, click] { (core_.*click)(); });
    }

    Place(new QLabel(QStringLiteral("Value1:"), this), idc::Value1Label, u, 136, 27, 24, 8);
    Place(new QLabel(QStringLiteral("Value2:"), this), idc::Value2Label, u, 177, 27, 24, 8);
    Place(new QLineEdit(this), idc::Value1, u, 136, 40, 33, 14);
    Place(new QLineEdit(this), idc::Value2, u, 177, 40, 33, 14);

    help_ = Place(new QPushButton(QStringLiteral("帮助<<"), this), idc::Help, u, 177, 63, 33, 14);
    connect(help_, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });

    // Keeps "Static" until the first reply or click.
    m_status =
        Place(new StatusLine(QStringLiteral("Static"), this), idc::Status, u, 0, 91, 219, 15);
    m_status->SetOnClicked([this] { OnStnClickedStatus(); });
}

void CPropCalibrBotton::SetHelpShown(int shown) {
    m_helpShown = shown;
    help_->setText(Utf8(core_.LoadText(shown == 1 ? 156 : 157)));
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
