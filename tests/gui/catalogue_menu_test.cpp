// The release catalogue in the Qt window on the offscreen platform: the
// window menu's Open Catalogue item, the simulated gimbal on a
// pseudo-terminal through the real serial code, and Download of the file
// the catalogue chose; the --catalogue and --trust options.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/start_options.h"
#include "core/catalogue/catalogue.h"
#include "core/firmware/firmware_loader.h"
#include "core/res/string_table.h"
#include "sim/sample_firmware.h"
#include "tests/gui/fake_presenter.h"
#include "tests/kit/held_gimbal.h"
#include "tests/support/presenter_bench.h"

using gimbal::gui::CZevraFirewareupdateDlg;
using gimbal::gui::StartOptions;

namespace {

// Goes to MakeSampleFirmware and again to ExpectedBoardImage in the download test; the two must
// agree, or the expected board images are worked out for another kind of file.
constexpr int kKind = 3;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Firmware 2.010 and 2.020 for hardware 1.005, and 2.090 for 1.004, in a
// catalogue beside them; `bytes` of each by its name.
struct Releases {
    // For {5, 20} this writes hw5-fw20.tuvo with version bytes 1 and 3 set to 5 and 20 and seed
    // 520; the other two get seeds 510 and 490. The catalogue is written last, once its three
    // releases are in.
    Releases() {
        for (const auto& [hw, fw] : {std::pair{5, 10}, std::pair{5, 20}, std::pair{4, 90}}) {
            gimbal::sim::SampleFirmwareOptions options;
            options.image_size = 2 * 1056 + 100;
            options.version[1] = static_cast<std::uint8_t>(hw);
            options.version[3] = static_cast<std::uint8_t>(fw);
            options.seed = static_cast<std::uint32_t>(100 * hw + fw);
            const std::vector<std::uint8_t> file = gimbal::sim::MakeSampleFirmware(kKind, options);
            const std::string name =
                "hw" + std::to_string(hw) + "-fw" + std::to_string(fw) + ".tuvo";
            const std::string at = dir.filePath(QString::fromStdString(name)).toStdString();
            // The temporary stream closes at the end of this statement, so the whole file is
            // written out before ReadFirmwareFile opens it.
            std::ofstream(at, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()),
                       static_cast<std::streamsize>(file.size()));
            const gimbal::FirmwareLoadResult loaded = gimbal::ReadFirmwareFile(at);
            // The entry is taken from the file as read back, and `name` carries no folder: the
            // window has to find the file beside the catalogue.
            gimbal::CatalogueRelease release = gimbal::ReleaseOf(name, *loaded.firmware);
            release.date = "2026-12-18";
            release.notes_en = "Steadier pan " + std::to_string(fw);
            release.notes_zh = "水平更稳 " + std::to_string(fw);
            catalogue.releases.push_back(release);
            bytes[name] = file;
        }
        path = dir.filePath(QStringLiteral("catalogue.json"));
        std::ofstream(path.toStdString()) << gimbal::CatalogueText(catalogue);
    }
    // Removes the folder and its files when it is destroyed, so a Releases must outlive the window
    // that reads from it; the test declares it before the window for that order.
    QTemporaryDir dir;
    gimbal::Catalogue catalogue;
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    QString path;
};

}  // namespace

class CatalogueMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void menuItemOpensACatalogueAndDownloadSendsTheChosenFile() {
        gimbal::sim::SimulationOptions options;
        // The gimbal reports hardware 1.005 with firmware 2.010, so of the three releases only
        // 2.020 is an update: 2.010 is already there, and 2.090, though higher, is for hardware
        // 1.004.
        options.readings.hardware_version[1] = 5;
        options.readings.firmware_version[1] = 10;
        gimbal::kit::HeldGimbal gimbal(options);
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        Releases releases;

        gimbal::testing::FakePresenter presenter;
        gimbal::testing::StaticPorts ports;
        ports.names = {gimbal.path()};
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        // The menu and log texts expected below are Chinese literals, so they match in this
        // language only.
        setup.language = gimbal::LANG_CHINESE;
        setup.port_folders = {};
        CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* page = w.pageDownload();
        const auto log = [page] { return page->log()->toPlainText(); };

        // The window menu as the keyboard opens it, and a click on the item.
        presenter.next_file = releases.path;
        QStringList items;
        // The key press below does not return while the menu is open, so this has to be queued
        // first; it then runs inside the menu's own event loop.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            QAction* open = nullptr;
            for (QAction* action : menu->actions()) {
                items << action->text();
                if (action->text() == QStringLiteral("打开固件目录...")) open = action;
            }
            // Without the item the menu is closed here, since nothing else would close it and the
            // key press would not return. The check on `items` then fails and prints what the menu
            // held.
            if (open == nullptr) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
        QVERIFY2(items.contains(QStringLiteral("打开固件目录...")),
                 qPrintable(items.join(QLatin1Char('|'))));
        QCOMPARE(presenter.last_filter,
                 QStringLiteral("Release Catalogue (*.json);;All Files (*)"));
        // The count is 3 because it takes in the 2.090 release too, although that one is for other
        // hardware.
        QVERIFY2(log().contains(QStringLiteral("固件目录 ") + releases.path +
                                QStringLiteral("：共 3 个版本")),
                 qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("未设置可信公钥")));

        // The port opened: the versions are read and the newest for 1.005 chosen.
        QTest::mouseClick(w.btnOpenSerial(), Qt::LeftButton);
        const QString chosen = releases.dir.filePath(QStringLiteral("hw5-fw20.tuvo"));
        // The versions arrive over the serial link while events are processed, so the path is
        // polled until the choice has been made.
        QTRY_COMPARE_WITH_TIMEOUT(page->path()->text(), chosen, 20000);
        QVERIFY2(
            log().contains(QStringLiteral("硬件 1.005 固件 2.010：可更新到 2.020（hw5-fw20.tuvo")),
            qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("说明：水平更稳 20")));
        QVERIFY(presenter.boxes.empty());

        // Download, exactly as with a file opened by hand.
        QTest::mouseClick(page->btnDownload(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            log().contains(Text(
                gimbal::LoadString(gimbal::StringId::upgrade_complete, gimbal::Language::Chinese))),
            120000);
        // The reference is the bytes Releases generated, not anything the window holds, so sending
        // another release would show as a board that differs.
        const auto& file = releases.bytes.at("hw5-fw20.tuvo");
        for (int board = 1; board <= 3; ++board)
            QCOMPARE(gimbal.Stored(board), gimbal::sim::ExpectedBoardImage(file, kKind, board));
        QVERIFY(presenter.boxes.empty());
    }

    void catalogueAndTrustOptions() {
        const struct {
            std::vector<std::string_view> args;
            const char* catalogue;  // or the error's first words
            const char* trust;
            bool error;
        } cases[] = {
            {{"--catalogue", "c.json", "--trust=k.pub", "a.tuvo"}, "c.json", "k.pub", false},
            {{"--catalogue=c.json"}, "c.json", "", false},
            {{"--catalogue"}, "--catalogue needs a file", "", true},
            {{"--trust="}, "--trust needs a file", "", true},
            {{"--catalogue", "a", "--catalogue", "b"}, "--catalogue is given twice", "", true},
            {{"--", "--catalogue"}, "", "", false},
        };
        // In an error row `catalogue` holds the error text, which is compared whole, and `trust`
        // is not looked at.
        for (const auto& c : cases) {
            const StartOptions options = gimbal::gui::ParseStartOptions(c.args);
            QCOMPARE(options.action == StartOptions::Action::usage_error, c.error);
            if (c.error) {
                QCOMPARE(options.error, std::string(c.catalogue));
                continue;
            }
            // An option that was not given reads as empty here. The last row relies on it: after
            // `--` the word `--catalogue` is no longer an option, so both stay unset.
            QCOMPARE(options.catalogue.value_or(""), std::string(c.catalogue));
            QCOMPARE(options.trust.value_or(""), std::string(c.trust));
        }
        QVERIFY(gimbal::gui::StartUsage().find("--catalogue CATALOGUE") != std::string::npos);
    }
};

QTEST_MAIN(CatalogueMenuTest)
#include "catalogue_menu_test.moc"
