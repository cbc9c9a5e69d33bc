#include "apps/gimbal-tool/pages/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "apps/gimbal-tool/dialog_units.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "apps/gimbal-tool/text_fit.h"
#include "core/res/dialog_layout.h"

namespace gimbal::gui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("关于 Zevra Fireware update"));
    setWindowIcon(AppIcon());
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    setFixedSize(u.Size(layout::kAboutDialog));
    // The template's controls in their order: icon, two text lines, OK.
    const auto& controls = layout::FindDialog(layout::kAboutDialog)->controls;
    const auto rect = [&u, &controls](std::size_t i) {
        const layout::Control& c = controls[i];
        return u.Rect(c.x, c.y, c.width, c.height);
    };

    m_icon = new QLabel(this);
    m_icon->setGeometry(rect(0));
    m_icon->setPixmap(AppIcon().pixmap(m_icon->size()));

    m_version = new QLabel(QStringLiteral("Zevra Fireware update，1.0 版"), this);
    m_version->setTextFormat(Qt::PlainText);  // no prefix processing
    m_version->setGeometry(rect(1));

    m_note = new QLabel(QStringLiteral("Firmware upgrade and calibration"), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setGeometry(rect(2));

    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setGeometry(rect(3));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    FitTexts(this);
}

}  // namespace gimbal::gui
