#pragma once
// The status line of a calibration page (control 1008): a centred, bordered
// static text that reports clicks, so the page can empty it.
#include <functional>
#include <utility>

#include <QLabel>
#include <QMouseEvent>

namespace gimbal::gui {

class StatusLine : public QLabel {
  public:
    explicit StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setAlignment(Qt::AlignCenter);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }

    void SetOnClicked(std::function<void()> on_clicked) { on_clicked_ = std::move(on_clicked); }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_clicked_) on_clicked_();
        QLabel::mousePressEvent(event);
    }

  private:
    std::function<void()> on_clicked_;
};

}  // namespace gimbal::gui
