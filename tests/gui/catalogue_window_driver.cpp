// catalogue_window_driver: the catalogue's part of the window test on a real
// display, with the gimbal's boards in reach.
//   catalogue_window_driver make DIR
//     writes firmware 2.010 and 2.030 for hardware 1.005 and 2.090 for 1.004
//     into DIR, and DIR/catalogue.json listing them;
//   catalogue_window_driver run HW,FW RELEASE_FILE
//     shows the main window over a simulated gimbal that reports HW,FW (the
//     only port in its list) for the script to drive, and when an upgrade
//     has completed prints whether the boards hold RELEASE_FILE and exits
//     0 when they do; 1 when they do not or no upgrade completes in 5 min.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "apps/gimbal-tool/main_window.h"
#include "core/catalogue/catalogue.h"
#include "core/firmware/firmware_loader.h"
#include "sim/sample_firmware.h"
#include "tests/kit/held_gimbal.h"

namespace {

class OnePort : public gimbal::PortDiscovery {
  public:
    explicit OnePort(std::string name) : name_(std::move(name)) {}
    std::vector<std::string> EnumSerialPorts() override { return {name_}; }

  private:
    std::string name_;
};

int Make(const std::string& dir) {
    gimbal::Catalogue catalogue;
    for (const auto& [hw, fw] : {std::pair{5, 10}, std::pair{5, 30}, std::pair{4, 90}}) {
        gimbal::sim::SampleFirmwareOptions options;
        options.image_size = 2 * 1056 + 100;
        options.version[1] = static_cast<std::uint8_t>(hw);
        options.version[3] = static_cast<std::uint8_t>(fw);
        options.seed = static_cast<std::uint32_t>(100 * hw + fw);
        const auto bytes = gimbal::sim::MakeSampleFirmware(3, options);
        const std::string name =
            "hw1.00" + std::to_string(hw) + "-fw2.0" + std::to_string(fw) + ".tuvo";
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const gimbal::FirmwareLoadResult loaded = gimbal::ReadFirmwareFile(dir + "/" + name);
        if (!loaded.ok()) return 1;
        gimbal::CatalogueRelease release = gimbal::ReleaseOf(name, *loaded.firmware);
        release.date = "2026-12-18";
        release.notes_en = "Smoother pan, firmware 2.0" + std::to_string(fw);
        release.notes_zh = "水平转动更平稳，固件 2.0" + std::to_string(fw);
        catalogue.releases.push_back(release);
    }
    std::ofstream(dir + "/catalogue.json") << gimbal::CatalogueText(catalogue);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "make") return Make(argv[2]);
    if (argc != 4 || std::string(argv[1]) != "run") {
        std::fprintf(stderr, "usage: catalogue_window_driver make DIR | run HW,FW RELEASE_FILE\n");
        return 2;
    }
    int hw[2] = {0, 0}, fw[2] = {0, 0};
    if (std::sscanf(argv[2], "%d.%d,%d.%d", &hw[0], &hw[1], &fw[0], &fw[1]) != 4) return 2;
    const gimbal::FirmwareLoadResult release = gimbal::ReadFirmwareFile(argv[3]);
    if (!release.ok()) return 2;

    QApplication app(argc, argv);
    gimbal::sim::SimulationOptions options;
    options.readings.hardware_version[0] = static_cast<std::uint8_t>(hw[0]);
    options.readings.hardware_version[1] = static_cast<std::uint8_t>(hw[1]);
    options.readings.firmware_version[0] = static_cast<std::uint8_t>(fw[0]);
    options.readings.firmware_version[1] = static_cast<std::uint8_t>(fw[1]);
    gimbal::kit::HeldGimbal gimbal(options);
    if (!gimbal.ok()) {
        std::printf("no simulated gimbal: %s\n", gimbal.reason().c_str());
        return 77;
    }
    OnePort ports(gimbal.path());
    gimbal::gui::MainWindowSetup setup;
    setup.port_folders = {};
    gimbal::gui::CZevraFirewareupdateDlg window(ports, std::move(setup));

    const std::vector<std::uint8_t> file(release.firmware->bytes().begin(),
                                         release.firmware->bytes().end());
    const int kind = release.firmware->summary().kind;
    const std::string complete(
        gimbal::LoadString(gimbal::StringId::upgrade_complete, gimbal::Language::English));
    int status = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.pageDownload()->log()->toPlainText().contains(QString::fromStdString(complete)))
            return;
        bool same = true;
        for (int board = 1; board <= 3; ++board)
            same =
                same && gimbal.Stored(board) == gimbal::sim::ExpectedBoardImage(file, kind, board);
        std::printf("%s\n", same ? "boards hold the release" : "boards differ from the release");
        std::fflush(stdout);
        status = same ? 0 : 1;
        window.done(0);
    });
    poll.start(200);
    QTimer::singleShot(5 * 60 * 1000, [&] {
        std::printf("no upgrade completed\n");
        std::fflush(stdout);
        window.done(0);
    });
    window.exec();
    return status;
}
