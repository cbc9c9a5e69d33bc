/*
 * Draws a handle with a joystick on the left and a legend of direction arrows on the right, in the
 * image's own pixel coordinates. PaintHelpPicture clears the image and lets PaintHandle and
 * PaintLegend use one painter in turn. Both take the stick's centre from kJoystick, so the leader
 * line follows when it moves. Pen and brush stay changed after a helper returns, so the code after
 * it has to set its own.
 */
#include "apps/gimbal-tool/res/help_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace gimbal::gui {
namespace {

const QColor kInk(0x1b, 0x1d, 0x21);
const QColor kArrow(0x1f, 0x5f, 0xbf);
constexpr QPointF kJoystick(90, 98);

// A filled triangle with its tip at `tip`, pointing along (dx, dy).
void ArrowHead(QPainter& p, QPointF tip, qreal dx, qreal dy, qreal size) {
    // (dx, dy) must have length 1, and the caller's pen and brush are used. Pointing up with size
    // 5, `back` lies 5 below the tip and `side` is (3, 0), so the base is 6 wide.
    const QPointF back = tip - QPointF(dx, dy) * size;
    const QPointF side(-dy * size * 0.6, dx * size * 0.6);
    p.drawPolygon(QPolygonF({tip, back + side, back - side}));
}

// An arrow through `centre`, `length` long, pointing along (dx, dy).
void Arrow(QPainter& p, QPointF centre, qreal dx, qreal dy, qreal length) {
    const QPointF half = QPointF(dx, dy) * (length / 2);
    p.setPen(QPen(kArrow, 3, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops under the head. With length 26 it runs from 13 behind the centre to 7.15
    // ahead, while the head covers 4 to 13, so no gap shows and the flat end stays hidden.
    p.drawLine(centre - half, centre + half * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(kArrow);
    ArrowHead(p, centre + half, dx, dy, 9);
}

void PaintHandle(QPainter& p) {
    // The yaw arm leaves the picture at the top right, behind the motor.
    QLinearGradient metal(60, 0, 120, 0);
    metal.setColorAt(0.0, QColor(0x8a, 0x90, 0x99));
    metal.setColorAt(0.45, QColor(0x5b, 0x60, 0x68));
    metal.setColorAt(1.0, QColor(0x2e, 0x31, 0x37));
    // The same line is drawn twice, 24 wide in ink and then 21 wide in metal, which leaves an
    // outline of 1.5 on each side. Its far end at y -24 lies above the image and is clipped.
    p.setPen(QPen(kInk, 24, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(92, 14), QPointF(160, -24));
    p.setPen(QPen(QBrush(metal), 21, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(92, 14), QPointF(160, -24));
    // Yaw motor on top of the handle.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(metal);
    p.drawRect(QRectF(62, 14, 56, 26));
    // This ellipse is centred on the rectangle's lower edge (y 40) and the lighter one on its
    // upper edge (y 14), which turns the flat box into a cylinder.
    p.drawEllipse(QRectF(62, 34, 56, 12));
    p.setBrush(QColor(0x9a, 0xa0, 0xa9));
    p.drawEllipse(QRectF(62, 8, 56, 12));

    // The grip, cut by the bottom edge.
    QLinearGradient grip(50, 0, 130, 0);
    grip.setColorAt(0.0, QColor(0x6a, 0x70, 0x78));
    grip.setColorAt(0.4, QColor(0x3e, 0x42, 0x49));
    grip.setColorAt(1.0, QColor(0x1f, 0x22, 0x27));
    p.setBrush(grip);
    // The grip ends at y 244, and its lower corners start to curve at 216. Both lie below the
    // picture's height of 212, so the sides run straight to the edge.
    p.drawRoundedRect(QRectF(50, 44, 80, 200), 28, 28);
    // Front panel.
    p.setPen(QPen(QColor(0x77, 0x7d, 0x86), 1));
    p.setBrush(QColor(0x2c, 0x2f, 0x35));
    p.drawRoundedRect(QRectF(62, 62, 56, 130), 20, 20);

    // Joystick: base ring, direction marks, stick cap.
    QRadialGradient base(kJoystick, 17);
    base.setColorAt(0.0, QColor(0x9a, 0xa0, 0xa9));
    base.setColorAt(1.0, QColor(0x55, 0x5a, 0x62));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(base);
    p.drawEllipse(kJoystick, 17, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe2, 0xe6, 0xeb));
    // Distance from the centre to the tips. With marks of size 5 their bases sit at 18, just
    // outside the ring of radius 17.
    const qreal reach = 23;
    ArrowHead(p, kJoystick + QPointF(0, -reach), 0, -1, 5);
    ArrowHead(p, kJoystick + QPointF(0, reach), 0, 1, 5);
    ArrowHead(p, kJoystick + QPointF(-reach, 0), -1, 0, 5);
    ArrowHead(p, kJoystick + QPointF(reach, 0), 1, 0, 5);
    QRadialGradient cap(kJoystick - QPointF(3, 3), 10);
    cap.setColorAt(0.0, QColor(0x4a, 0x4f, 0x57));
    cap.setColorAt(1.0, QColor(0x10, 0x12, 0x15));
    p.setPen(QPen(kInk, 1));
    p.setBrush(cap);
    p.drawEllipse(kJoystick, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(kJoystick - QPointF(3, 3), 3, 2);

    // Mode button and status light below the joystick.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xc9, 0xcd, 0xd3));
    p.drawEllipse(QPointF(90, 146), 9, 9);
    p.setPen(QPen(QColor(0x55, 0x5a, 0x62), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(90, 146), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xd0, 0x5a));
    p.drawEllipse(QPointF(90, 170), 2.5, 2.5);
}

void PaintLegend(QPainter& p) {
    const QRectF frame(170, 10, 130, 192);
    p.setPen(QPen(QColor(0xb8, 0xc0, 0xcc), 1));
    p.setBrush(QColor(0xf4, 0xf6, 0xf9));
    p.drawRoundedRect(frame, 8, 8);
    // A leader from the joystick to the legend.
    p.setPen(QPen(QColor(0x9a, 0xa0, 0xa9), 1, Qt::DashLine));
    // Starts at 28 from the centre, clear of the right mark's tip at 23, and ends on the frame.
    p.drawLine(kJoystick + QPointF(28, 0), QPointF(frame.left(), kJoystick.y()));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels keeps the text independent of the image's resolution in dots per inch.
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);

    struct Row {
        const char* label;
        qreal dx, dy;  // arrow direction; none for the middle position
    };
    static constexpr Row kRows[] = {
        {"MIDDLE", 0, 0}, {"UP", 0, -1}, {"DOWN", 0, 1}, {"RIGHT", 1, 0}, {"LEFT", -1, 0},
    };
    // 192 / 5 gives rows of 38.4, so the icons are centred at y 29.2 for the first row and 182.8
    // for the last.
    const qreal pitch = frame.height() / 5;
    for (int i = 0; i < 5; ++i) {
        const Row& row = kRows[i];
        const QPointF icon(frame.left() + 27, frame.top() + pitch * (i + 0.5));
        if (row.dx == 0 && row.dy == 0) {
            p.setPen(QPen(kArrow, 2));
            p.setBrush(kArrow);
            p.drawEllipse(icon, 6, 6);
        } else {
            Arrow(p, icon, row.dx, row.dy, 26);
        }
        // drawText paints with the pen, and Arrow leaves none set, so without this line the labels
        // beside arrows would not appear.
        p.setPen(kInk);
        // The text box is one row high and centred on the icon, so the vertical centring lines the
        // label up with it.
        const QRectF text(frame.left() + 52, icon.y() - pitch / 2, frame.width() - 56, pitch);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(row.label));
    }
}

}  // namespace

QImage PaintHelpPicture() {
    QImage image(kHelpPictureWidth, kHelpPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is converted, so all drawing is
        // finished by then.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        PaintHandle(p);
        PaintLegend(p);
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace gimbal::gui
