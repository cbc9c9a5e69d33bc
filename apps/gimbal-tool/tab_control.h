#pragma once
// idc::TabControl: a row of tab headers over a framed pane. The pages are
// its children and are placed by the main window, as in a dialog; the
// control does not manage them the way QTabWidget would.
#include <QTabBar>
#include <QWidget>

namespace gimbal::gui {

class TabControl : public QWidget {
    Q_OBJECT
  public:
    // Height of the header band the pages leave free at the top.
    static constexpr int kHeaderBand = 26;

    explicit TabControl(QWidget* parent = nullptr);

    QTabBar* bar() const { return bar_; }
    // Where the pages go: the control's area with its top moved down by the
    // header band and the other three edges moved in by 5 pixels.
    QRect PageRect() const;
    // The framed pane below the headers; its top border runs under them.
    QRect PanelRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTabBar* bar_;
};

}  // namespace gimbal::gui
