/*
 * Scales template coordinates to pixels by two base sizes that ForFont measures once from a font.
 * X and Y do the arithmetic; Rect, Place and Size all go through them.
 */
#include "apps/gimbal-tool/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

#include "core/res/dialog_layout.h"

namespace gimbal::gui {
namespace {

// Rounded a * b / c, as MulDiv rounds.
int MulDiv(int a, int b, int c) {
    // Adding half the divisor rounds to nearest for values from zero up: 5 * 7 / 4 is 8.75, and
    // (70 + 4) / 8 gives 9.
    return (a * b * 2 + c) / (2 * c);
}

}  // namespace

QFont DialogUnits::DialogFont() {
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies(QStringList{QStringLiteral("MS Shell Dlg"), QStringLiteral("Tahoma"),
                                 QStringLiteral("DejaVu Sans"),
                                 QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    return font;
}

DialogUnits DialogUnits::ForFont(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded, and the font height.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // width / 26 is twice the average, so adding 1 before halving rounds it: 390 pixels give 15,
    // then 8 for 7.5.
    return DialogUnits((width / 26 + 1) / 2, metrics.height());
}

int DialogUnits::X(int dlu) const {
    return MulDiv(dlu, base_x_, 4);
}
int DialogUnits::Y(int dlu) const {
    return MulDiv(dlu, base_y_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}

QRect DialogUnits::Place(int dialog, int id) const {
    const layout::Control* c = layout::FindControl(dialog, id);
    // An unknown id gives a null rectangle.
    return c == nullptr ? QRect() : Rect(c->x, c->y, c->width, c->height);
}

QSize DialogUnits::Size(int dialog) const {
    const layout::Dialog* d = layout::FindDialog(dialog);
    return d == nullptr ? QSize() : QSize(X(d->width), Y(d->height));
}

}  // namespace gimbal::gui
