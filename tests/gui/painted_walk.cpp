#include "tests/gui/painted_walk.h"

#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include "apps/gimbal-tool/pages/status_line.h"

namespace gimbal::testing {
namespace {

using gui::CZevraFirewareupdateDlg;

// Where a control paints a text and how much room it has there.
struct TextPlacement {
    QString text;
    QSize needed;         // the text's size in the control's font, margins included
    QRect room;           // the control's text area, in its own coordinates
    Qt::Alignment align;  // how the text sits in the room
};

// The part of `control` its parents leave visible, in its own coordinates.
QRect VisiblePart(const QWidget* control) {
    QRect visible = control->rect();
    for (const QWidget* a = control->parentWidget(); a != nullptr; a = a->parentWidget()) {
        visible &= QRect(control->mapFrom(a, QPoint(0, 0)), a->size());
        if (a->isWindow()) break;
    }
    return visible;
}

QStyleOptionGroupBox GroupBoxOption(const QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return option;
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The outlines a control draws, in its own coordinates.
std::vector<QRect> Frames(QWidget* control) {
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        const QStyleOptionGroupBox option = GroupBoxOption(group);
        return {group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                               QStyle::SC_GroupBoxFrame, group)};
    }
    if (auto* tabs = qobject_cast<gimbal::gui::TabControl*>(control)) return {tabs->PanelRect()};
    if (auto* frame = qobject_cast<QFrame*>(control)) {
        if (frame->frameShape() == QFrame::NoFrame) return {};
        return {frame->frameRect()};
    }
    if (qobject_cast<QPushButton*>(control) != nullptr ||
        qobject_cast<QLineEdit*>(control) != nullptr ||
        qobject_cast<QComboBox*>(control) != nullptr ||
        qobject_cast<QProgressBar*>(control) != nullptr)
        return {control->rect()};
    return {};
}

// The texts a control paints; empty for controls that paint none or that
// scroll their text by design (the log box, the help panel).
std::vector<TextPlacement> Placements(QWidget* control) {
    std::vector<TextPlacement> out;
    QStyle* style = control->style();
    const QFontMetrics fm(control->font());

    if (auto* status = dynamic_cast<gimbal::gui::StatusLine*>(control)) {
        const int m = status->margin();
        out.push_back({status->DisplayText(), fm.size(Qt::TextSingleLine, status->DisplayText()),
                       status->contentsRect().adjusted(m, m, -m, -m), Qt::AlignCenter});
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty()) return out;
        const int m = label->margin();
        const QSize size =
            label->wordWrap()
                ? fm.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text()).size()
                : fm.size(0, label->text());
        out.push_back({label->text(), size, label->contentsRect().adjusted(m, m, -m, -m),
                       label->alignment()});
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        out.push_back({button->text(), QSize(text.width() + margin, text.height()),
                       style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                       Qt::AlignCenter});
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        const QStyleOptionGroupBox option = GroupBoxOption(group);
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The style sizes the title's rectangle to the text; the title has
        // room up to the frame's corner on the right, as much as on the left.
        const QRect room(title.left(), title.top(), group->width() - 2 * title.left(),
                         title.height());
        out.push_back({group->title(), fm.size(Qt::TextShowMnemonic, group->title()), room,
                       Qt::AlignLeft | Qt::AlignVCenter});
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QMargins text_margins = edit->textMargins();
        // The edit keeps 2 pixels beside its text and 1 above and below.
        const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(text_margins)
                               .adjusted(2, 1, -2, -1);
        out.push_back({edit->text(), QSize(fm.horizontalAdvance(edit->text()) + 1, fm.height()),
                       room, edit->alignment()});
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        option.currentText = combo->currentText();
        option.subControls = QStyle::SC_All;
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo);
        out.push_back({combo->currentText(), fm.size(0, combo->currentText()),
                       field.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter});
    } else if (auto* tabs = qobject_cast<gimbal::gui::TabControl*>(control)) {
        QTabBar* bar = tabs->bar();
        const QFontMetrics bar_fm(bar->font());
        const int hspace = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QSize text = bar_fm.size(Qt::TextShowMnemonic, bar->tabText(i));
            // A header is what the bar shows of it, where the tab control shows the bar.
            const QRect header = bar->tabRect(i).translated(bar->pos()) & bar->geometry();
            out.push_back({bar->tabText(i), QSize(text.width() + hspace, text.height()), header,
                           Qt::AlignCenter});
        }
    }
    return out;
}

}  // namespace

// One line per text that does not fit and per frame that is cut, naming
// where it is.
QStringList Misfits(QWidget* control, const QString& where) {
    QStringList misfits;
    const std::vector<QRect> frames = Frames(control);
    // A static text grown to hold its line has no outline to show it cut at
    // the bottom: its rectangle must end above its parent's bottom.
    if (const QWidget* parent = control->parentWidget();
        frames.empty() && parent != nullptr && !control->isWindow() &&
        control->geometry().bottom() >= parent->height())
        misfits << QStringLiteral("%1: reaches below its parent").arg(where);
    const QRect visible = VisiblePart(control);
    for (const QRect& frame : frames) {
        if (visible.contains(frame)) continue;
        misfits << QStringLiteral("%1: frame %2 is cut to %3")
                       .arg(where, Describe(frame), Describe(frame & visible));
    }
    for (const TextPlacement& p : Placements(control)) {
        if (p.text.isEmpty()) continue;
        const QRect painted = QStyle::alignedRect(Qt::LeftToRight, p.align, p.needed, p.room);
        if (p.room.contains(painted) && visible.contains(painted)) continue;
        misfits << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6 (%7x%8 visible)")
                       .arg(where, p.text)
                       .arg(p.needed.width())
                       .arg(p.needed.height())
                       .arg(p.room.width())
                       .arg(p.room.height())
                       .arg((p.room & visible).width())
                       .arg((p.room & visible).height());
    }
    return misfits;
}

// The two selectors the window hides for good are left out.
QStringList WindowMisfits(CZevraFirewareupdateDlg& w, const QString& state) {
    QStringList misfits;
    const struct {
        Page page;
        const char* name;
    } kPages[] = {{Page::Main, "main"},
                  {Page::Download, "firmware"},
                  {Page::Setting, "attitude"},
                  {Page::CalibrBotton, "joystick"}};
    for (const auto& page : kPages) {
        for (int id = 1000; id <= 1040; ++id) {
            QWidget* control = w.ControlOf(page.page, id);
            if (control == nullptr || control->isHidden()) continue;
            // The narrow window leaves the help panel out on purpose.
            if (control == w.helpPanel() && control->x() >= w.width()) continue;
            misfits << Misfits(control, QStringLiteral("%1, %2 %3").arg(state, page.name).arg(id));
        }
    }
    // A page lies inside the pane, clear of the pane's border.
    const gimbal::gui::TabControl* tabs = w.tab();
    const int border = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    const QRect inside = tabs->PanelRect().adjusted(border, border, -border, -border);
    for (const QWidget* page :
         {static_cast<QWidget*>(w.pageDownload()), static_cast<QWidget*>(w.pageSetting()),
          static_cast<QWidget*>(w.pageCalibrBotton())}) {
        if (inside.contains(page->geometry())) continue;
        misfits << QStringLiteral("%1, page %2 reaches past the pane's inside %3")
                       .arg(state, Describe(page->geometry()), Describe(inside));
    }
    return misfits;
}

}  // namespace gimbal::testing
