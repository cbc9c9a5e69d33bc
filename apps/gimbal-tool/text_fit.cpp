/*
 * Fits the text of labels and push buttons into their controls, first by narrowing the font and
 * then, for labels, by adding height. FitText begins by restoring the font and any rectangle saved
 * in a dynamic property, so repeated calls do not add up. WidthFits measures with the font the
 * control has at that moment and therefore runs after the reset.
 */
#include "apps/gimbal-tool/text_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

#include "apps/gimbal-tool/pages/status_line.h"

namespace gimbal::gui {
namespace {

constexpr char kTemplateRect[] = "gimbalTemplateRect";

bool WidthFits(QWidget* control) {
    const QFontMetrics fm(control->font());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle* style = button->style();
        // The flag leaves the & of a mnemonic out of the measured width.
        const int needed = fm.size(Qt::TextShowMnemonic, button->text()).width() +
                           style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        return needed <=
               style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    // FitText lets only labels and push buttons through, so what is no button is a label.
    auto* label = static_cast<QLabel*>(control);
    return fm.size(0, label->text()).width() <= label->contentsRect().width() - 2 * label->margin();
}

}  // namespace

void FitText(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (label == nullptr && qobject_cast<QPushButton*>(control) == nullptr) return;
    // A status line draws its text on one line at its template size.
    if (dynamic_cast<StatusLine*>(control) != nullptr) return;
    if (label != nullptr && (label->text().isEmpty() || label->wordWrap())) return;

    // Back to the template: the inherited font and the template's rectangle.
    control->setFont(QFont());
    const QVariant template_rect = control->property(kTemplateRect);
    if (template_rect.isValid()) control->setGeometry(template_rect.toRect());

    if (!WidthFits(control)) {
        QFont condensed = control->font();
        condensed.setStretch(QFont::SemiCondensed);
        control->setFont(condensed);
    }
    if (label == nullptr) return;
    const int line = QFontMetrics(label->font()).size(0, label->text()).height();
    const int room = label->contentsRect().height() - 2 * label->margin();
    if (line <= room) return;
    // Saved only before the first growth, so later calls still find the original rectangle.
    if (!template_rect.isValid()) control->setProperty(kTemplateRect, control->geometry());
    const int grow = line - room;
    // Growing both ways keeps the text centred on its old place: with a line of 19 and room for
    // 14, the top moves up 2 and the bottom down 3.
    control->setGeometry(control->geometry().adjusted(0, -grow / 2, 0, grow - grow / 2));
}

void FitTexts(QWidget* root) {
    // findChildren also returns nested widgets, and FitText ignores the unsuitable ones.
    for (QWidget* control : root->findChildren<QWidget*>()) FitText(control);
}

}  // namespace gimbal::gui
