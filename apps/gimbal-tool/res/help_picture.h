#pragma once
// Bitmap 140, the picture in the help panel: the gimbal's handle with its
// five-way joystick and a legend of the five positions. The committed
// help_picture.png is made from this painter by the make-help-picture tool;
// the window shows that PNG, so every machine shows the same pixels.
#include <QImage>

namespace gimbal::gui {

inline constexpr int kHelpPictureWidth = 307;
inline constexpr int kHelpPictureHeight = 212;

// 307 x 212 pixels, 24 bits per pixel.
QImage PaintHelpPicture();

}  // namespace gimbal::gui
