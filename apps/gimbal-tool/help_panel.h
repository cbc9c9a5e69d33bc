#pragma once
// The help panel (rich edit 1035 of the main window): the joystick
// calibration steps 1 to 6 (string 167), the picture of bitmap 140, then
// step 7 (string 168).
#include <QImage>

#include "core/res/string_table.h"

class QTextEdit;

namespace gimbal::gui {

// Bitmap 140 as built into the program; 307 x 212 pixels.
QImage HelpBitmap();

// Replaces the panel's whole content in `language` and makes it read-only.
void WriteHelpText(QTextEdit* panel, Language language);

}  // namespace gimbal::gui
