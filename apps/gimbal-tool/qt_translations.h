#pragma once
// Qt's own texts (the message boxes' buttons, the file dialog, the edit
// boxes' menus) in the tool's language, from the system's Qt translations.
#include <QString>
#include <QTranslator>

#include "core/res/string_table.h"

namespace gimbal::gui {

class QtTranslations {
  public:
    // Chinese installs Qt's Chinese translation and makes Chinese the
    // default locale; English removes it again. False when the translation
    // is not on this system (Qt's texts then stay English).
    bool Use(Language language);

    // Where Qt's translations live on this system.
    static QString Folder();
    static constexpr const char* kChineseFile = "qtbase_zh_CN.qm";

  private:
    QTranslator translator_;
    bool installed_ = false;
};

// True when the tool speaks the language of the user's desktop (the "C"
// locale counts as English): then the desktop's own file dialog speaks it
// too, otherwise only Qt's dialog can.
bool ToolSpeaksDesktopLanguage();

}  // namespace gimbal::gui
