/*
 * Paints a bordered label with its text collapsed to one line and hands left clicks to a callback.
 * paintEvent draws DisplayText instead of text(), so the stored text keeps its line breaks.
 */
#include "apps/gimbal-tool/pages/status_line.h"

#include <QByteArray>
#include <QPainter>
#include <QStyle>

#include "core/dialog/status_line_text.h"

namespace gimbal::gui {

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

QString StatusLine::SingleLine(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(
        StatusLineText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

void StatusLine::mousePressEvent(QMouseEvent* event) {
    // The callback is optional; without one a click only gets QLabel's own handling.
    if (event->button() == Qt::LeftButton && on_clicked_) on_clicked_();
    QLabel::mousePressEvent(event);
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // QLabel's paintEvent is not called, so the frame and the margin have to be applied here.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextSingleLine, palette(),
                          isEnabled(), DisplayText(), foregroundRole());
}

}  // namespace gimbal::gui
