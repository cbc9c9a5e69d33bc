/*
 * Builds the calibration page from its dialog template and keeps the colours of the six sensor
 * boxes in step with their texts. The constructor places the controls by id and connects each
 * sensor box's textChanged to ColourBoxes, which reads all six texts, asks AttitudeBoxColour for a
 * verdict per id and paints the box's base. Clicks on the status line are passed to the core
 * together with the page they came from.
 */
#include "apps/gimbal-tool/pages/prop_setting.h"

#include <cstddef>
#include <string_view>

#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "core/dialog/attitude_boxes.h"
#include "core/dialog/calibration_buttons.h"
#include "core/dialog/main_window_core.h"
#include "core/dialog/messages.h"
#include "core/res/dialog_layout.h"

namespace gimbal::gui {
namespace {

// The six reading boxes are kept in control id order, AccX .. GyroZ.
std::size_t BoxIndex(int id) {
    // `id` must lie within AccX .. GyroZ; a smaller one would wrap to a huge unsigned index.
    return static_cast<std::size_t>(id - idc::AccX);
}

}  // namespace

CPropSetting::CPropSetting(MainWindowCore& core, View& view, QWidget* parent)
    : DialogPage(parent), core_(core) {
    // The font comes first because the dialog units are measured from it.
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    resize(u.Size(layout::kSettingPage));

    Place(new QGroupBox(TemplateText(layout::kSettingPage, idc::GyroAccGroup), this),
          layout::kSettingPage, idc::GyroAccGroup, u);
    Place(new QLabel(TemplateText(layout::kSettingPage, idc::GyroLabel), this),
          layout::kSettingPage, idc::GyroLabel, u);
    Place(new QLabel(TemplateText(layout::kSettingPage, idc::AccLabel), this), layout::kSettingPage,
          idc::AccLabel, u);

    for (const int id : ReadingBoxes(Page::Setting)) {
        auto* edit = Place(new QLineEdit(this), layout::kSettingPage, id, u);
        // Only the six sensor boxes take the plausibility colours.
        if (id < idc::AccX || id > idc::GyroZ) continue;
        boxes_[BoxIndex(id)] = edit;
        // textChanged also fires when the program sets the text, so readings written into a box
        // recolour it just as typing does.
        connect(edit, &QLineEdit::textChanged, this, [this] { ColourBoxes(); });
    }

    PlaceCalibrationButtons(view, Page::Setting, layout::kSettingPage, u);

    m_status = Place(new StatusLine(TemplateText(layout::kSettingPage, idc::Status), this),
                     layout::kSettingPage, idc::Status, u);
    m_status->SetOnClicked([this] { OnStnClickedStatus(); });

    // Creating an empty box sends no textChanged, so the first colours need this call. It must
    // follow the loop, since ColourBoxes dereferences all six entries.
    ColourBoxes();
}

void CPropSetting::ClearStatus() {
    m_status->clear();
}

void CPropSetting::OnStnClickedStatus() {
    core_.OnStnClickedStatus(Page::Setting);
}

void CPropSetting::ColourBoxes() {
    // These arrays own the bytes that the string views in `texts` point into, so they must live
    // until the last AttitudeBoxColour call.
    std::array<QByteArray, 6> utf8;
    for (std::size_t i = 0; i < boxes_.size(); ++i) utf8[i] = boxes_[i]->text().toUtf8();
    const auto view = [&](int id) {
        const QByteArray& text = utf8[BoxIndex(id)];
        return std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
    };
    const AttitudeBoxTexts texts{
        {view(idc::AccX), view(idc::AccY), view(idc::AccZ)},
        {view(idc::GyroX), view(idc::GyroY), view(idc::GyroZ)},
    };
    for (int id = idc::AccX; id <= idc::GyroZ; ++id) {
        QLineEdit* box = boxes_[BoxIndex(id)];
        const auto colour = AttitudeBoxColour(id, texts);
        // Changing a copy of the box's own palette leaves its other colour roles as they were.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour == BoxColour::green ? kGreen : kRed);
        box->setPalette(palette);
    }
}

}  // namespace gimbal::gui
