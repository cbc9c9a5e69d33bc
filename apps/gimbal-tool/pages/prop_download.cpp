/*
 * Lays out the firmware page and turns its two button clicks into messages for the main window.
 * Nothing is opened or downloaded here. The caller supplies the dialog units, and the presenter is
 * used only when no main window is found; it is held by reference and must outlive the page.
 */
#include "apps/gimbal-tool/pages/prop_download.h"

#include <QScrollBar>

#include "apps/gimbal-tool/dialog_presenter.h"
#include "apps/gimbal-tool/pages/window_messages.h"
#include "apps/gimbal-tool/qt_text.h"
#include "core/dialog/messages.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace gimbal::gui {

CPropDownload::CPropDownload(QWidget* parent, const DialogUnits& units, DialogPresenter& presenter)
    : DialogPage(parent), presenter_(presenter) {
    m_progress = Place(new QProgressBar(this), layout::kDownloadPage, idc::Progress, units);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);  // a fresh progress control's range
    m_progress->setValue(0);

    m_path = Place(new QLineEdit(this), layout::kDownloadPage, idc::PathDisplay, units);
    m_path->setReadOnly(true);

    m_btnOpenFile = Place(new QPushButton(TemplateText(layout::kDownloadPage, idc::OpenFile), this),
                          layout::kDownloadPage, idc::OpenFile, units);
    m_btnDownload = Place(new QPushButton(TemplateText(layout::kDownloadPage, idc::Download), this),
                          layout::kDownloadPage, idc::Download, units);

    m_log = Place(new QPlainTextEdit(this), layout::kDownloadPage, idc::LogText, units);
    m_log->setReadOnly(true);
    // A permanent scroll bar keeps the text width constant, so lines do not wrap anew when the log
    // outgrows the box.
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    // Tab order as the template lists the controls.
    setTabOrder(m_path, m_btnOpenFile);
    setTabOrder(m_btnOpenFile, m_btnDownload);
    setTabOrder(m_btnDownload, m_log);

    connect(m_btnOpenFile, &QPushButton::clicked, this, &CPropDownload::OnBnClickedOpenFile);
    connect(m_btnDownload, &QPushButton::clicked, this, &CPropDownload::OnBnClickedDownload);
}

void CPropDownload::ShowLog(std::string_view text) {
    // Every line of the log ends with "\n"; the box needs no empty line below the last.
    QString shown = Utf8(text);
    // Removes one line break at most: "a\nb\n" is shown as two lines, while a blank line the log
    // itself ends with stays visible. Empty text passes through unchanged.
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    m_log->setPlainText(shown);
    QScrollBar* bar = m_log->verticalScrollBar();
    // The maximum is read after the new text is set, because it depends on the number of lines;
    // replacing the text does not by itself leave the view at the end.
    bar->setValue(bar->maximum());
}

void CPropDownload::OnBnClickedOpenFile() {
    NotifyMainWindow(WM_OPEN_FIRMWARE_FILE);
}

void CPropDownload::OnBnClickedDownload() {
    NotifyMainWindow(WM_DOWNLOAD_FIRMWARE);
}

// Hides the DialogPage function of the same name, which needs a View to report a missing window.
// This page has none, so it shows the same text through the presenter.
void CPropDownload::NotifyMainWindow(unsigned message) {
    MainWindowMessages* window = FindMainWindow(this);
    if (window == nullptr) {
        presenter_.ShowMessageBox(this, {std::string(fixed_text::kNoParentWindow), {}, {}});
        return;
    }
    // Both messages travel without parameters; the message number alone selects the operation.
    window->SendNotifyMessage(message, 0, 0);
}

}  // namespace gimbal::gui
