#pragma once
// The status line of a calibration page (idc::Status): a centred, bordered,
// vertically centred static text that reports clicks, so the page can empty
// it. Such a static draws one line: the line breaks a text holds (the version
// reply has two) do not start new lines. text() keeps the text as set.
#include <functional>
#include <utility>

#include <QLabel>
#include <QMouseEvent>

namespace gimbal::gui {

class StatusLine : public QLabel {
  public:
    explicit StatusLine(const QString& text, QWidget* parent);

    void SetOnClicked(std::function<void()> on_clicked) { on_clicked_ = std::move(on_clicked); }

    // What the line paints: the text on one line.
    QString DisplayText() const { return SingleLine(text()); }
    // A line break between two words becomes one blank; one beside a blank,
    // or at either end, becomes nothing.
    static QString SingleLine(const QString& text);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void()> on_clicked_;
};

}  // namespace gimbal::gui
