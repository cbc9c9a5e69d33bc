#include "apps/gimbal-tool/pages/status_line.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace gimbal::gui {

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

QString StatusLine::SingleLine(const QString& text) {
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QString line;
    for (const QString& piece : text.split(kLineBreak, Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && !line.back().isSpace() && !piece.front().isSpace())
            line += QLatin1Char(' ');
        line += piece;
    }
    return line;
}

void StatusLine::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_clicked_) on_clicked_();
    QLabel::mousePressEvent(event);
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextSingleLine, palette(),
                          isEnabled(), DisplayText(), foregroundRole());
}

}  // namespace gimbal::gui
