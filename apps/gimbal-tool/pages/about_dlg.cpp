#include "apps/gimbal-tool/pages/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "apps/gimbal-tool/dialog_units.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "apps/gimbal-tool/text_fit.h"

namespace gimbal::gui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("关于 Zevra Fireware update"));
    setWindowIcon(AppIcon());
    setFont(DialogUnits::DialogFont());
    const DialogUnits u = DialogUnits::ForFont(font());
    setFixedSize(u.X(170), u.Y(62));

    m_icon = new QLabel(this);
    m_icon->setGeometry(u.Rect(14, 14, 21, 20));
    m_icon->setPixmap(AppIcon().pixmap(m_icon->size()));

    m_version = new QLabel(QStringLiteral("Zevra Fireware update，1.0 版"), this);
    m_version->setTextFormat(Qt::PlainText);  // no prefix processing
    m_version->setGeometry(u.Rect(42, 14, 114, 8));

    m_note = new QLabel(QStringLiteral("Firmware upgrade and calibration"), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setGeometry(u.Rect(42, 26, 114, 8));

    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setGeometry(u.Rect(113, 41, 50, 14));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    FitTexts(this);
}

}  // namespace gimbal::gui
