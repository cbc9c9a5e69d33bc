#include "apps/gimbal-tool/application.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QMetaObject>
#include <QSettings>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "apps/gimbal-tool/start_options.h"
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

std::string TrustedKeySetting() {
    // Named in full: an application without an organisation name would
    // have its settings under "Unknown Organization".
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QStringLiteral("gimbal-tool"), QStringLiteral("gimbal-tool"));
    return QFile::encodeName(settings.value(QStringLiteral("catalogue/trustedKey")).toString())
        .toStdString();
}

CZevraFirewareupdateApp::CZevraFirewareupdateApp(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("gimbal-tool"));
    setApplicationVersion(QString::fromUtf8(kVersion));
    setWindowIcon(AppIcon());
}

int CZevraFirewareupdateApp::InitInstance() {
    // main() has read the command line already; read again here, it is the
    // same but for the toolkit's own options, which the toolkit took out.
    std::vector<std::string> words;
    for (const QString& argument : arguments().mid(1))
        words.push_back(QFile::encodeName(argument).toStdString());
    const StartOptions options =
        ParseStartOptions(std::vector<std::string_view>(words.begin(), words.end()));
    if (const std::optional<int> status = AnswerWithoutWindow(options)) return *status;

    std::unique_ptr<PortDiscovery> discovery = MakeSystemPortDiscovery();
    if (options.simulate) {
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
    setup.language = options.language;
    CZevraFirewareupdateDlg dlg(*discovery, std::move(setup));
    dlg.core().SetTrustedKeyPath(options.trust ? *options.trust : TrustedKeySetting());
    if (options.catalogue)
        QMetaObject::invokeMethod(
            &dlg,
            [&dlg, &options] {
                dlg.OpenCatalogueAt(QFile::decodeName(options.catalogue->c_str()));
            },
            Qt::QueuedConnection);
    // Opened once the window shows, so a box it may bring has its window.
    if (options.file)
        QMetaObject::invokeMethod(
            &dlg,
            [&dlg, &options] { dlg.OpenFirmwareFileAt(QFile::decodeName(options.file->c_str())); },
            Qt::QueuedConnection);
    dlg.exec();
    return 0;
}

}  // namespace gimbal::gui
