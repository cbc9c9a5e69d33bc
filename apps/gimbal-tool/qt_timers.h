#pragma once
// The window's timers: one QTimer per id, each tick handed to a callback on
// the user-interface thread, as WM_TIMER reaches the window's OnTimer.
#include <functional>
#include <map>

#include <QObject>

#include "core/runtime/timers.h"

class QTimer;

namespace gimbal::gui {

class QtTimers : public Timers {
  public:
    // `owner` parents the QTimers; `on_timer` gets every tick's id.
    QtTimers(QObject* owner, std::function<void(int id)> on_timer);

    void SetTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;

    bool IsRunning(int id) const;
    // The period of a running timer; 0 when it is stopped.
    std::chrono::milliseconds Period(int id) const;

  private:
    QObject* owner_;
    std::function<void(int)> on_timer_;
    std::map<int, QTimer*> timers_;
};

}  // namespace gimbal::gui
