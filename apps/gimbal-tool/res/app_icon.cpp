/*
 * Draws the application icon on a transparent image, in fixed coordinates that the painter scales
 * to the requested size. The shapes go from back to front, so a later one covers what lies beneath
 * it.
 */
#include "apps/gimbal-tool/res/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace gimbal::gui {

QImage PaintAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area outside the tile has to be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on one unit is 1/128 of the side: at size 32 the factor is 0.25 and the 120 unit
    // tile becomes 30 pixels wide.
    p.scale(size / double(kAppIconSize), size / double(kAppIconSize));

    // Tile.
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
    sky.setColorAt(1, QColor(0x12, 0x2f, 0x55));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);

    const QColor metal(0xe8, 0xec, 0xf1);
    const QColor shade(0x9a, 0xa6, 0xb4);
    const QColor dark(0x1d, 0x23, 0x2b);

    // Handle with the joystick.
    p.setBrush(dark);
    p.drawRoundedRect(QRectF(54, 78, 20, 40), 8, 8);
    p.setBrush(shade);
    p.drawEllipse(QPointF(64, 90), 4.5, 4.5);

    // Pan motor on the handle, roll arm up and over, tilt motor at the side.
    QPen arm(metal, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(arm);
    // With a brush set, drawPath would fill the open yoke as if it were closed.
    p.setBrush(Qt::NoBrush);
    QPainterPath yoke;
    yoke.moveTo(64, 76);
    yoke.lineTo(64, 66);
    yoke.lineTo(100, 66);
    yoke.lineTo(100, 30);
    yoke.lineTo(88, 30);
    p.drawPath(yoke);
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    // Drawn after the yoke so that it covers the arm's lower end at (64, 76).
    p.drawEllipse(QPointF(64, 74), 8, 6);
    p.setBrush(shade);
    p.drawEllipse(QPointF(100, 48), 7, 7);

    // Camera on the tilt axis.
    p.setBrush(dark);
    p.drawRoundedRect(QRectF(26, 22, 60, 36), 7, 7);
    p.setBrush(QColor(0x3d, 0x4a, 0x5a));
    p.drawEllipse(QPointF(50, 40), 14, 14);
    // The gradient's centre lies 4 units up and left of the lens centre, which puts the highlight
    // off the middle.
    QRadialGradient glass(QPointF(46, 36), 12);
    glass.setColorAt(0, QColor(0x8f, 0xd3, 0xff));
    glass.setColorAt(1, QColor(0x10, 0x3a, 0x66));
    p.setBrush(glass);
    p.drawEllipse(QPointF(50, 40), 9, 9);
    p.setBrush(QColor(0xff, 0x5a, 0x4f));
    p.drawEllipse(QPointF(78, 28), 2.5, 2.5);
    return image;
}

QIcon AppIcon() {
    return QIcon(QPixmap::fromImage(PaintAppIcon()));
}

}  // namespace gimbal::gui
