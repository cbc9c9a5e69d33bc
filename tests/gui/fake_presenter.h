#pragma once
// The window's modal boxes for its tests: remembers the message boxes it
// would show and shows none, answers the file dialog and the yes-or-no
// question as the test sets.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "apps/gimbal-tool/dialog_presenter.h"

namespace gimbal::testing {

class FakePresenter : public gui::DialogPresenter {
  public:
    void ShowMessageBox(QWidget*, const MessageBoxRequest& request) override {
        boxes.push_back(request);
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString& filter) override {
        ++file_dialogs;
        last_filter = filter;
        return next_file;
    }
    bool AskYesNo(QWidget*, const QString& question) override {
        questions << question;
        return answer_yes;
    }

    std::vector<MessageBoxRequest> boxes;
    QStringList questions;
    bool answer_yes = false;
    std::optional<QString> next_file;  // nullopt: the user cancels
    QString last_filter;
    int file_dialogs = 0;
};

}  // namespace gimbal::testing
