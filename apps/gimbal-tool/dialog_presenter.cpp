/*
 * Shows the window's modal boxes with Qt's stock dialogs. Each call blocks in a nested event loop
 * until the user is done, returns the answer if there is one, and keeps nothing for the next call.
 * QtFileFilter stands apart: it rewrites a filter into the form ChooseOpenFile passes on to Qt.
 */
#include "apps/gimbal-tool/dialog_presenter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "apps/gimbal-tool/qt_text.h"
#include "apps/gimbal-tool/qt_translations.h"
#include "core/res/string_table.h"

namespace gimbal::gui {

void QtDialogPresenter::ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(request.caption.empty() ? QString::fromUtf8(fixed_text::kWindowTitle)
                                               : QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    // Detailed text brings a button to unfold it, so an empty detail adds none.
    if (!request.detail.empty()) box.setDetailedText(QString::fromStdString(request.detail));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::optional<QString> QtDialogPresenter::ChooseOpenFile(QWidget* parent, const QString& filter) {
    // The desktop's dialog speaks the desktop's language; where that is not
    // the tool's, Qt's own dialog speaks the tool's.
    const QFileDialog::Options options =
        ToolSpeaksDesktopLanguage() ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog;
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), QString(), filter, nullptr, options);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

bool QtDialogPresenter::AskYesNo(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(fixed_text::kWindowTitle), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtFileFilter(std::string_view windows_filter) {
    const QStringList parts = Utf8(windows_filter).split(QLatin1Char('|'));
    QStringList filters;
    // Names and patterns alternate; an unpaired last part is never read. "Name|*.a;*.b||" splits
    // into four parts, and the empty third one ends the loop with a single filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (name.isEmpty() || patterns.isEmpty()) break;  // the "||" that ends the list
        if (patterns == QLatin1String("*.*")) {
            patterns = QStringLiteral("*");
            // "All Files (*.*)" would read "All Files (*.*) (*)".
            name.remove(QStringLiteral("(*.*)"));
            name = name.trimmed();
        }
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Both go in at once, so a "%2" inside a name is not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace gimbal::gui
