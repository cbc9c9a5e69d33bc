#pragma once
// The painted-text walk: every text the window paints fits the control that
// paints it, and every frame it draws shows whole. The text's size in the
// control's font, placed as the control places it, must lie inside the
// control's text area (its rectangle less the style's frame and margins) and
// inside what its parents leave visible of it. The tab's pane lies inside the
// window, each page inside the pane's border, and the outline of each group
// box, status line, box and button inside what its parents leave visible,
// its right and bottom edges included.
#include <optional>

#include <QString>
#include <QStringList>

#include "apps/gimbal-tool/main_window.h"
#include "tests/gui/fake_presenter.h"

namespace gimbal::testing {

// One line per text that does not fit and per frame that is cut in
// `control`, each starting with `where`.
QStringList Misfits(QWidget* control, const QString& where);

// The same for every control of every page of the window, shown or not
// (the pages not on top still hold what the user sees after a change of
// tab), and for the pages in the tab's pane; each line starts with `state`.
QStringList WindowMisfits(gui::CZevraFirewareupdateDlg& w, const QString& state);

}  // namespace gimbal::testing
