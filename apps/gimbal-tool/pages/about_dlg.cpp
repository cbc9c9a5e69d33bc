/*
 * Builds the About box once, in its constructor, entirely from the template data: caption, size,
 * texts and positions. After that the dialog runs on QDialog alone, with OK or the close box
 * ending it.
 */
#include "apps/gimbal-tool/pages/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "apps/gimbal-tool/dialog_units.h"
#include "apps/gimbal-tool/qt_text.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "apps/gimbal-tool/text_fit.h"
#include "core/res/dialog_layout.h"

namespace gimbal::gui {
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const layout::Dialog& dialog = *layout::FindDialog(layout::kAboutDialog);
    setWindowTitle(Utf8(dialog.caption));
    setWindowIcon(AppIcon());
    setFont(DialogUnits::DialogFont());
    // The font must be set first, because the dialog units are measured from it. The window size
    // and the control rectangles below all scale with this one result.
    const DialogUnits u = DialogUnits::ForFont(font());
    setFixedSize(u.Size(layout::kAboutDialog));
    // The template's controls in their order: icon, two text lines, OK.
    const auto& controls = dialog.controls;
    // Controls are picked by position, not by id, so this code depends on the template's order.
    // Swapping entries 1 and 2 there would swap the two text lines here.
    const auto rect = [&u, &controls](std::size_t i) {
        const layout::Control& c = controls[i];
        return u.Rect(c.x, c.y, c.width, c.height);
    };

    m_icon = new QLabel(this);
    m_icon->setGeometry(rect(0));
    m_icon->setPixmap(AppIcon().pixmap(m_icon->size()));

    m_version = new QLabel(Utf8(controls[1].text), this);
    m_version->setTextFormat(Qt::PlainText);  // no prefix processing
    m_version->setGeometry(rect(1));

    m_note = new QLabel(Utf8(controls[2].text), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setGeometry(rect(2));

    m_btnOk = new QPushButton(Utf8(controls[3].text), this);
    m_btnOk->setGeometry(rect(3));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last, when the labels and the button already have their texts and rectangles.
    FitTexts(this);
}

}  // namespace gimbal::gui
