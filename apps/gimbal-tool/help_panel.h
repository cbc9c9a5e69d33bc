#pragma once
// The help panel (idc::HelpPanel of the main window): the joystick
// calibration steps 1 to 6 (StringId::joystick_help), the picture of
// layout::kHelpBitmap, then step 7 (StringId::joystick_help_save).
#include <QImage>

#include "core/res/string_table.h"

class QTextEdit;

namespace gimbal::gui {

// Bitmap 140 as built into the program; 307 x 212 pixels.
QImage HelpBitmap();

// Replaces the panel's whole content in `language` and makes it read-only.
void WriteHelpText(QTextEdit* panel, Language language);

}  // namespace gimbal::gui
