#pragma once
// Icon 128, the application icon: a three-axis gimbal holding a camera,
// painted by code so the repository carries no binary artwork for it.
#include <QIcon>
#include <QImage>

namespace gimbal::gui {

inline constexpr int kAppIconSize = 128;

// One `size` x `size` image, 32 bits per pixel with alpha: the 128 x 128
// drawing painted to scale, so every size is drawn, not resampled.
QImage PaintAppIcon(int size = kAppIconSize);
QIcon AppIcon();

}  // namespace gimbal::gui
