#pragma once
// How a page talks to the main window: the window's custom messages
// (core/dialog/messages.h), delivered as direct calls. The page and the window
// share the user-interface thread, so the handler has finished when
// SendNotifyMessage returns.
#include <cstdint>

#include <QWidget>

namespace gimbal::gui {

class MainWindowMessages {
  public:
    virtual ~MainWindowMessages() = default;
    // Runs the handler of `message` (WM_OPEN_FIRMWARE_FILE, WM_DOWNLOAD_FIRMWARE,
    // WM_SEND_COMMAND, WM_SHOW_HELP) and returns its result.
    virtual long SendNotifyMessage(unsigned message, std::uintptr_t wparam,
                                   std::intptr_t lparam) = 0;
};

// The main window of a page: the parent of its parent (page, tab control,
// main window), or nullptr when the page does not sit in one.
inline MainWindowMessages* FindMainWindow(const QWidget* page) {
    const QWidget* tab = page ? page->parentWidget() : nullptr;
    QWidget* window = tab ? tab->parentWidget() : nullptr;
    return dynamic_cast<MainWindowMessages*>(window);
}

}  // namespace gimbal::gui
