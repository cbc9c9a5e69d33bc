#pragma once
// Dialog templates give positions in dialog units: a quarter of the dialog
// font's average character width across, an eighth of its height down. This
// converts them to pixels the way a dialog manager does, so the windows keep
// their designed proportions on any font and screen.
#include <QFont>
#include <QRect>

namespace gimbal::gui {

class DialogUnits {
  public:
    // The dialog font of the templates ("MS Shell Dlg", 9 points), or the
    // closest sans-serif face this system has.
    static QFont DialogFont();
    static DialogUnits ForFont(const QFont& font);

    int base_x() const { return base_x_; }
    int base_y() const { return base_y_; }
    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int width, int height) const;
    // Where control `id` of template `dialog` goes (core/res/dialog_layout.cpp,
    // which the Windows program's templates are generated from too).
    QRect Place(int dialog, int id) const;
    // The template's size.
    QSize Size(int dialog) const;

  private:
    DialogUnits(int base_x, int base_y) : base_x_(base_x), base_y_(base_y) {}
    int base_x_;
    int base_y_;
};

}  // namespace gimbal::gui
