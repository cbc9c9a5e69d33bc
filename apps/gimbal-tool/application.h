#pragma once
// The application object: reads the start options, builds the main window
// and runs it modally; the program ends when the window closes.
#include <string>

#include <QApplication>

namespace gimbal::gui {

// The setting catalogue/trustedKey (the tool's QSettings): the public key
// file a catalogue's signature must verify with when --trust names none.
std::string TrustedKeySetting();

class CZevraFirewareupdateApp : public QApplication {
    Q_OBJECT
  public:
    CZevraFirewareupdateApp(int& argc, char** argv);

    // Runs the tool; returns the process's exit status (2: bad options).
    int InitInstance();
};

}  // namespace gimbal::gui
