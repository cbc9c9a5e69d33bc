// Writes bitmap 140 (the help panel's picture), in the format its name's
// suffix names: the committed apps/gimbal-tool/res/help_picture.png after a
// change to the painter, and the Windows program's 24-bit .bmp at build time.
//   make-help-picture OUTPUT.png|OUTPUT.bmp
#include <cstdio>

#include <QGuiApplication>
#include <QImage>

#include "apps/gimbal-tool/res/help_picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-help-picture OUTPUT.png|OUTPUT.bmp\n");
        return 2;
    }
    // Fonts need a GUI application; no display is needed to paint an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage picture = gimbal::gui::PaintHelpPicture().convertToFormat(QImage::Format_RGB888);
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "make-help-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
