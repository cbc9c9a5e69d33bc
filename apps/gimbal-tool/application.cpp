#include "apps/gimbal-tool/application.h"

#include <cstdio>

#include <QCommandLineParser>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "core/res/string_table.h"
#include "core/serial/port_discovery.h"
#include "core/version.h"
#include "sim/simulated_gimbal.h"

namespace gimbal::gui {
namespace {

// The system's ports plus a simulated gimbal's pseudo-terminal, which this
// process serves itself for as long as the window runs.
class SimulatedGimbalPorts : public PortDiscovery {
  public:
    SimulatedGimbalPorts(std::unique_ptr<PortDiscovery> system,
                         std::unique_ptr<sim::SimulatedGimbal> gimbal)
        : system_(std::move(system)), gimbal_(std::move(gimbal)) {}

    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names = system_->EnumSerialPorts();
        names.push_back(gimbal_->path());
        return names;
    }

    PortIdentity IdentifyPort(const std::string& name) override {
        if (name != gimbal_->path()) return system_->IdentifyPort(name);
        PortIdentity identity;
        identity.product = "Simulated gimbal";
        return identity;
    }

  private:
    std::unique_ptr<PortDiscovery> system_;
    std::unique_ptr<sim::SimulatedGimbal> gimbal_;
};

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
    parser.addVersionOption();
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
        std::string reason;
        auto gimbal = sim::SimulatedGimbal::Start(sim::SimulationOptions{}, &reason);
        if (!gimbal) {
            std::fprintf(stderr, "gimbal-tool: cannot start the simulated gimbal: %s\n",
                         reason.c_str());
            return 1;
        }
        discovery = std::make_unique<SimulatedGimbalPorts>(std::move(discovery), std::move(gimbal));
    }
    MainWindowSetup setup;
    setup.language = language == QLatin1String("zh") ? LANG_CHINESE : LANG_ENGLISH;
    CZevraFirewareupdateDlg dlg(*discovery, std::move(setup));
    dlg.exec();
    return 0;
}

}  // namespace gimbal::gui
