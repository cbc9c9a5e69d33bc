#pragma once
// The Firmware Upgrade page (template 107): the log box, the path of the
// chosen file, the progress bar and the Open File and Download buttons. The
// page holds no upgrade logic; its buttons send WM_OPEN_FIRMWARE_FILE and
// WM_DOWNLOAD_FIRMWARE to the main window, which drives the page's controls
// through the View.
#include <string_view>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "apps/gimbal-tool/pages/dialog_page.h"

namespace gimbal::gui {

class DialogPresenter;

class CPropDownload : public DialogPage {
    Q_OBJECT
  public:
    CPropDownload(QWidget* parent, const DialogUnits& units, DialogPresenter& presenter);

    // The whole log text; the box then shows its last line.
    void ShowLog(std::string_view text);

    void OnBnClickedOpenFile();
    void OnBnClickedDownload();

    QLineEdit* path() const { return m_path; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* btnDownload() const { return m_btnDownload; }
    QPushButton* btnOpenFile() const { return m_btnOpenFile; }
    QPlainTextEdit* log() const { return m_log; }

  private:
    // Members in the order the template binds them.
    QLineEdit* m_path;
    QProgressBar* m_progress;
    QPushButton* m_btnDownload;
    QPushButton* m_btnOpenFile;
    QPlainTextEdit* m_log;

    // WM_OPEN_FIRMWARE_FILE or WM_DOWNLOAD_FIRMWARE to the main window.
    void NotifyMainWindow(unsigned message);

    DialogPresenter& presenter_;
};

}  // namespace gimbal::gui
