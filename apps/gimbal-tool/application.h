#pragma once
// The application object: reads the start options, builds the main window
// and runs it modally; the program ends when the window closes.
#include <QApplication>

namespace gimbal::gui {

class CZevraFirewareupdateApp : public QApplication {
    Q_OBJECT
  public:
    CZevraFirewareupdateApp(int& argc, char** argv);

    // Runs the tool; returns the process's exit status (2: bad options).
    int InitInstance();
};

}  // namespace gimbal::gui
