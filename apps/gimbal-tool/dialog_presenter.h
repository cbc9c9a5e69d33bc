#pragma once
// The modal boxes the window shows: message boxes and the file-open dialog.
// The window asks through this interface so tests can answer without a
// modal loop and read back what would have been shown.
#include <optional>

#include <QString>

#include "core/dialog/view.h"

class QWidget;

namespace gimbal::gui {

class DialogPresenter {
  public:
    virtual ~DialogPresenter() = default;
    // Shows `request` and returns when the user has closed it.
    virtual void ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) = 0;
    // A file to open, or nothing when the user cancels. `filter` is in Qt's
    // form ("Name (*.a *.b);;All Files (*)").
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter) = 0;
    // Asks `question` with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& question) = 0;
};

// QMessageBox and QFileDialog.
class QtDialogPresenter : public DialogPresenter {
  public:
    void ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) override;
    std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter) override;
    bool AskYesNo(QWidget* parent, const QString& question) override;
};

// Converts the tool's file filter ("Name|*.a;*.b|All Files (*.*)|*.*||") into
// Qt's form. "*.*" becomes "*", since a file name on Linux needs no dot.
QString QtFileFilter(std::string_view windows_filter);

}  // namespace gimbal::gui
