#pragma once
// The templates' dialog-unit sizes were drawn for the platform's dialog font;
// the faces of this system can be wider (Latin captions in DejaVu Sans) or
// taller (Chinese in Noto Sans CJK, whose line is 18 pixels where 8 dialog
// units give 14). So that every text shows whole:
// - a caption wider than its button or static text takes the semi-condensed
//   face of the dialog font (DejaVu Sans Condensed), same height and style;
// - a static text whose line is taller than the control grows about its
//   centre to hold it; its text, centred or on the baseline the template
//   meant, stays where it was.
// Both start from the control's template size and font each time, so a
// language switch undoes what the other language needed.
class QWidget;

namespace gimbal::gui {

// One control: a push button or a static text; others are left alone.
void FitText(QWidget* control);
// Every push button and static text inside `root`.
void FitTexts(QWidget* root);

}  // namespace gimbal::gui
