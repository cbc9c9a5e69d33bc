/*
 * Switches the language of Qt's own texts through the default locale and a single translator.
 * installed_ records whether the application holds that translator, so repeated calls do not
 * install it twice. ToolSpeaksDesktopLanguage reads the same default locale, so its answer follows
 * the last call of Use.
 */
#include "apps/gimbal-tool/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace gimbal::gui {

QString QtTranslations::Folder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::Use(Language language) {
    if (language == Language::Chinese) {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        if (installed_) return true;
        if (!translator_.load(QString::fromLatin1(kChineseFile), Folder())) return false;
        installed_ = QCoreApplication::installTranslator(&translator_);
        return installed_;
    }
    // An English desktop keeps its regional variant, such as en_GB; others get plain English.
    const QLocale desktop = QLocale::system();
    QLocale::setDefault(desktop.language() == QLocale::English ? desktop
                                                               : QLocale(QLocale::English));
    if (installed_) QCoreApplication::removeTranslator(&translator_);
    installed_ = false;
    return true;
}

bool ToolSpeaksDesktopLanguage() {
    QLocale::Language desktop = QLocale::system().language();
    if (desktop == QLocale::C) desktop = QLocale::English;
    return QLocale().language() == desktop;
}

}  // namespace gimbal::gui
