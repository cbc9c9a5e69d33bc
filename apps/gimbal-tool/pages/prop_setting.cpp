#include "apps/gimbal-tool/pages/prop_setting.h"

#include <string_view>

#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "core/calibration/commands.h"
#include "core/calibration/plausibility.h"
#include "core/shell/main_window_core.h"
#include "core/shell/messages.h"

namespace gimbal::gui {

CPropSetting::CPropSetting(MainWindowCore& core, QWidget* parent)
    : DialogPage(parent), core_(core) {
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    resize(u.X(221), u.Y(113));

    Place(new QGroupBox(QStringLiteral("Gyro Acc"), this), idc::GyroAccGroup, u, 0, 0, 219, 85);
    Place(new QLabel(QStringLiteral("Gyro:"), this), idc::GyroLabel, u, 4, 20, 29, 8);
    Place(new QLabel(QStringLiteral("Acc :"), this), idc::AccLabel, u, 4, 43, 29, 8);

    struct Box {
        int id, x, y;
    };
    static constexpr Box kBoxes[] = {
        {idc::AccX, 33, 40},  {idc::AccY, 75, 40},  {idc::AccZ, 117, 40},
        {idc::GyroX, 33, 18}, {idc::GyroY, 75, 18}, {idc::GyroZ, 117, 18},
    };
    for (const Box& box : kBoxes) {
        auto* edit = Place(new QLineEdit(this), box.id, u, box.x, box.y, 38, 14);
        boxes_[box.id - idc::AccX] = edit;
        connect(edit, &QLineEdit::textChanged, this, [this] { ColourBoxes(); });
    }

    struct Button {
        int id;
        const char* text;
        int x, y, w;
    };
    static constexpr Button kButtons[] = {
        {idc::InitGyro, "Init Gyro", 160, 18, 53}, {idc::CalibrAcc, "Calibr Acc", 160, 40, 53},
        {idc::ReadAcc, "Read Acc", 110, 61, 44},   {idc::ResetPara, "Reset Para", 59, 61, 44},
        {idc::ReadVer, "Read Ver.", 8, 61, 44},    {idc::SaveAll, "Save All", 160, 61, 53},
    };
    for (const Button& b : kButtons) {
        auto* button =
            Place(new QPushButton(QString::fromLatin1(b.text), this), b.id, u, b.x, b.y, b.w, 14);
        // What a button sends is its row of the command table.
        const CalibrationCommand* command = FindCalibrationButton(Page::Setting, b.id);
        if (command == nullptr) continue;
        const auto click = command->click;
        connect(button, &QPushButton::clicked, this, [this, click] { (core_.*click)(); });
    }

    m_status =
        Place(new StatusLine(QStringLiteral("Static"), this), idc::Status, u, 0, 91, 219, 15);
    m_status->SetOnClicked([this] { OnStnClickedStatus(); });

    ColourBoxes();
}

void CPropSetting::ClearStatus() {
    m_status->clear();
}

void CPropSetting::OnStnClickedStatus() {
    m_status->clear();
}

void CPropSetting::ColourBoxes() {
    std::array<QByteArray, 6> utf8;
    for (std::size_t i = 0; i < boxes_.size(); ++i) utf8[i] = boxes_[i]->text().toUtf8();
    const auto view = [&](int id) {
        const QByteArray& text = utf8[id - idc::AccX];
        return std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
    };
    const AttitudeBoxTexts texts{
        {view(idc::AccX), view(idc::AccY), view(idc::AccZ)},
        {view(idc::GyroX), view(idc::GyroY), view(idc::GyroZ)},
    };
    for (int id = idc::AccX; id <= idc::GyroZ; ++id) {
        QLineEdit* box = boxes_[id - idc::AccX];
        const auto colour = AttitudeBoxColour(id, texts);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour == BoxColour::green ? kGreen : kRed);
        box->setPalette(palette);
    }
}

}  // namespace gimbal::gui
