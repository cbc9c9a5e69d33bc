#include "apps/gimbal-tool/application.h"

#include <cstdio>

#include <QCommandLineParser>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "core/res/string_table.h"
#include "core/serial/port_discovery.h"
#include "core/version.h"
#include "sim/gimbal_device.h"
#ifndef _WIN32
#include "sim/pty_wire.h"
#endif

namespace gimbal::gui {
namespace {

#ifndef _WIN32

// The system's ports plus a simulated gimbal's pseudo-terminal, which this
// process serves itself for as long as the window runs.
class SimulatedGimbalPorts : public PortDiscovery {
  public:
    explicit SimulatedGimbalPorts(std::unique_ptr<PortDiscovery> system)
        : system_(std::move(system)), wire_(device_) {}

    // False, with the reason, when the system has no pseudo-terminal to give.
    bool Start(std::string* reason) {
        if (wire_.Start()) return true;
        *reason = wire_.error();
        return false;
    }

    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names = system_->EnumSerialPorts();
        names.push_back(wire_.device_path());
        return names;
    }

  private:
    std::unique_ptr<PortDiscovery> system_;
    sim::GimbalDevice device_;
    sim::PtyGimbal wire_;
};
#endif  // Windows has no pseudo-terminals to serve a simulated gimbal on.

}  // namespace

CZevraFirewareupdateApp::CZevraFirewareupdateApp(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("gimbal-tool"));
    setApplicationVersion(QString::fromUtf8(kVersion));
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
    if (parser.isSet(simulate)) {
#ifdef _WIN32
        std::fprintf(stderr,
                     "gimbal-tool: the simulated gimbal needs a pseudo-terminal, which Windows "
                     "does not have\n");
        return 1;
#else
        auto simulated = std::make_unique<SimulatedGimbalPorts>(std::move(discovery));
        std::string reason;
        if (!simulated->Start(&reason)) {
            std::fprintf(stderr, "gimbal-tool: cannot start the simulated gimbal: %s\n",
                         reason.c_str());
            return 1;
        }
        discovery = std::move(simulated);
#endif
    }
    MainWindowSetup setup;
    setup.language = language == QLatin1String("zh") ? LANG_CHINESE : LANG_ENGLISH;
    CZevraFirewareupdateDlg dlg(*discovery, std::move(setup));
    dlg.exec();
    return 0;
}

}  // namespace gimbal::gui
