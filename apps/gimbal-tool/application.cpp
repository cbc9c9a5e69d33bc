#include "application.h"

#include <cstdio>

#include <QCommandLineParser>

#include "main_window.h"
#include "res/app_icon.h"
#include "res/string_table.h"
#include "serial/port_discovery.h"

namespace gimbal::gui {

CZevraFirewareupdateApp::CZevraFirewareupdateApp(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("gimbal-tool"));
    setApplicationVersion(QStringLiteral("3.0.8"));
    setWindowIcon(AppIcon());
}

int CZevraFirewareupdateApp::InitInstance() {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Firmware upgrade and calibration of the gimbal."));
    parser.addHelpOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral(
            "Add a simulated gimbal to the port list, to try the tool without hardware."));
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("Interface language: en (default) or zh."),
                                  QStringLiteral("en|zh"), QStringLiteral("en"));
    parser.addOption(simulate);
    parser.addOption(lang);
    if (!parser.parse(arguments())) {
        std::fprintf(stderr, "gimbal-tool: %s\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    const QString language = parser.value(lang);
    if (language != QLatin1String("en") && language != QLatin1String("zh")) {
        std::fprintf(stderr, "gimbal-tool: --lang takes en or zh, not \"%s\"\n%s",
                     qPrintable(language), qPrintable(parser.helpText()));
        return 2;
    }

    std::unique_ptr<PortDiscovery> discovery = MakeSystemPortDiscovery();
    MainWindowSetup setup;
    setup.language = language == QLatin1String("zh") ? LANG_CHINESE : LANG_ENGLISH;
    CZevraFirewareupdateDlg dlg(*discovery, std::move(setup));
    dlg.exec();
    return 0;
}

}  // namespace gimbal::gui
