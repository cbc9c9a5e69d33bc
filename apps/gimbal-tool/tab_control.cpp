/*
 * Combines a child tab bar, which paints its own headers, with a pane frame painted here, and
 * works out where pages belong. The frame's opening depends on the selected header, so a change of
 * tab repaints the whole control.
 */
#include "apps/gimbal-tool/tab_control.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace gimbal::gui {

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(false);
    bar_->setElideMode(Qt::ElideNone);
    bar_->move(2, 0);
    // The pane's frame opens under the selected header.
    connect(bar_, &QTabBar::currentChanged, this, [this] { update(); });
}

QRect TabControl::PageRect() const {
    return rect().adjusted(5, kHeaderBand, -5, -5);
}

QRect TabControl::PanelRect() const {
    return rect().adjusted(0, bar_->height() - 1, 0, 0);
}

void TabControl::resizeEvent(QResizeEvent*) {
    // The width leaves 2 pixels on each side, matching the bar's x of 2. The height is capped at
    // 26 - 2 = 24, which keeps the headers clear of the pages.
    bar_->resize(width() - 4, std::min(bar_->sizeHint().height(), kHeaderBand - 2));
}

void TabControl::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = PanelRect();
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = bar_->size();
    frame.tabBarRect = bar_->geometry();
    // tabRect uses the bar's own coordinates; the shift brings it into this widget's.
    frame.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

}  // namespace gimbal::gui
