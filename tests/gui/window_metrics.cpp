// Prints the main window's narrow size in pixels, "WIDTH HEIGHT", as the
// template gives it: the right edge of separator 1036 (x 235, width 1) and
// the height of 185 dialog units, in the dialog font of this display.
#include <cstdio>

#include <QApplication>

#include "apps/gimbal-tool/dialog_units.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto units = gimbal::gui::DialogUnits::ForFont(gimbal::gui::DialogUnits::DialogFont());
    std::printf("%d %d\n", units.X(235) + units.X(1), units.Y(185));
    return 0;
}
