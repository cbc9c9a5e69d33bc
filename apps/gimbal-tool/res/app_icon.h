#pragma once
// Icon 128, the application icon: a three-axis gimbal holding a camera,
// painted by code so the repository carries no binary artwork for it.
#include <QIcon>
#include <QImage>

namespace gimbal::gui {

inline constexpr int kAppIconSize = 128;

// One 128 x 128 image, 32 bits per pixel with alpha.
QImage PaintAppIcon();
QIcon AppIcon();

}  // namespace gimbal::gui
