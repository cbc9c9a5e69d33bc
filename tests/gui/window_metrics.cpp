// Measures the window on the display it runs on, for the screenshot test.
// With no argument: prints the main window's narrow size in pixels, "WIDTH
// HEIGHT", as the template gives it: the right edge of idc::Separator (x 235,
// width 1) and the height of 185 dialog units, in the dialog font of this
// display.
// With --frames: opens the window in each language on each tab, runs the
// painted-text walk there, prints what it finds and exits 1 if anything.
#include <cstdio>
#include <cstring>

#include <QApplication>

#include "apps/gimbal-tool/dialog_units.h"
#include "apps/gimbal-tool/main_window.h"
#include "tests/gui/painted_walk.h"
#include "tests/support/presenter_bench.h"

namespace {

int WalkFrames() {
    QStringList misfits;
    for (const std::uint8_t language : {gimbal::LANG_ENGLISH, gimbal::LANG_CHINESE}) {
        gimbal::testing::StaticPorts ports;
        gimbal::testing::FakePresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        setup.language = language;
        setup.port_folders = {};
        gimbal::gui::CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.show();
        for (int tab = 0; tab < 3; ++tab) {
            w.tab()->bar()->setCurrentIndex(tab);
            QApplication::processEvents();
            misfits << gimbal::testing::WindowMisfits(
                w, QStringLiteral("%1, tab %2")
                       .arg(language == gimbal::LANG_ENGLISH ? "English" : "Chinese")
                       .arg(tab));
        }
    }
    for (const QString& line : misfits) std::printf("%s\n", qPrintable(line));
    return misfits.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--frames") == 0) return WalkFrames();
    const auto units = gimbal::gui::DialogUnits::ForFont(gimbal::gui::DialogUnits::DialogFont());
    std::printf("%d %d\n", units.X(235) + units.X(1), units.Y(185));
    return 0;
}
