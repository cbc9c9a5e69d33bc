// Writes the application icon for packaging:
//   make-app-icon OUTPUT.ico          icon 128 for the Windows resources: one
//                                     128 x 128 image, 32 bits per pixel,
//                                     stored as PNG inside the icon file
//                                     (which Windows reads from Vista on)
//   make-app-icon --png SIZE OUT.png  the icon at SIZE x SIZE pixels, for the
//                                     desktop's icon theme
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool WriteFile(const char* path, const QByteArray& bytes) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-app-icon: cannot write %s\n", path);
        return false;
    }
    return true;
}

bool EncodePng(const QImage& image, QByteArray* png) {
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG")) return true;
    std::fprintf(stderr, "make-app-icon: cannot encode the icon\n");
    return false;
}

int Usage() {
    std::fprintf(stderr, "usage: make-app-icon OUTPUT.ico | make-app-icon --png SIZE OUTPUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool png_only = argc == 4 && std::strcmp(argv[1], "--png") == 0;
    if (argc != 2 && !png_only) return Usage();
    const int size = png_only ? std::atoi(argv[2]) : gimbal::gui::kAppIconSize;
    if (size < 16 || size > 1024) return Usage();
    const char* output = argv[argc - 1];

    // Painting needs a GUI application; no display is needed to paint an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage icon = gimbal::gui::PaintAppIcon(size).convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    if (!EncodePng(icon, &png)) return 1;
    if (png_only) return WriteFile(output, png) ? 0 : 1;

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
    return WriteFile(output, ico) ? 0 : 1;
}
