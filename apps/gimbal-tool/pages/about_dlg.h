#pragma once
// The About box (template 100): the icon, two lines of text and OK. Its
// texts are the template's own and do not follow the language switch.
#include <QDialog>

class QLabel;
class QPushButton;

namespace gimbal::gui {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplateId = 100;

    explicit CAboutDlg(QWidget* parent = nullptr);

    QPushButton* btnOk() const { return m_btnOk; }

  private:
    QLabel* m_icon;
    QLabel* m_version;
    QLabel* m_note;
    QPushButton* m_btnOk;
};

}  // namespace gimbal::gui
