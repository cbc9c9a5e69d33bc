// Writes icon 128 as a Windows .ico file for the program's resources: one
// 128 x 128 image, 32 bits per pixel, stored as PNG inside the icon file
// (which Windows reads from Vista on). The Windows build runs it.
//   make-app-icon OUTPUT.ico
#include <cstdint>
#include <cstdio>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "apps/gimbal-tool/res/app_icon.h"

namespace {

void PutLe16(QByteArray& out, std::uint16_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void PutLe32(QByteArray& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-app-icon OUTPUT.ico\n");
        return 2;
    }
    // Fonts need a GUI application; no display is needed to paint an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage icon = gimbal::gui::PaintAppIcon().convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!icon.save(&buffer, "PNG")) {
        std::fprintf(stderr, "make-app-icon: cannot encode the icon\n");
        return 1;
    }

    // ICONDIR, one ICONDIRENTRY, then the image.
    QByteArray ico;
    PutLe16(ico, 0);  // reserved
    PutLe16(ico, 1);  // icon
    PutLe16(ico, 1);  // one image
    ico.append(static_cast<char>(icon.width() >= 256 ? 0 : icon.width()));
    ico.append(static_cast<char>(icon.height() >= 256 ? 0 : icon.height()));
    ico.append('\0');  // no palette
    ico.append('\0');  // reserved
    PutLe16(ico, 1);   // colour planes
    PutLe16(ico, 32);  // bits per pixel
    PutLe32(ico, static_cast<std::uint32_t>(png.size()));
    PutLe32(ico, 6 + 16);  // the image follows the directory
    ico.append(png);

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "make-app-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
