/*
 * Maps timer ids to QTimers that are made on first use and then kept, and passes each timeout to
 * one callback with its id. KillTimer only stops a timer, so a later SetTimer restarts the same
 * object without a second connection.
 */
#include "apps/gimbal-tool/qt_timers.h"

#include <QTimer>

namespace gimbal::gui {

QtTimers::QtTimers(QObject* owner, std::function<void(int id)> on_timer)
    : owner_(owner), on_timer_(std::move(on_timer)) {}

void QtTimers::SetTimer(int id, std::chrono::milliseconds period) {
    // A new id gets a null entry here, which the reference then fills.
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(owner_);
        // The 5 ms receive poll would drift by a whole period with a coarse timer.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, owner_, [this, id] { on_timer_(id); });
    }
    // On a running timer this restarts the wait with the new period.
    timer->start(period);
}

void QtTimers::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool QtTimers::IsRunning(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

std::chrono::milliseconds QtTimers::Period(int id) const {
    return IsRunning(id) ? timers_.at(id)->intervalAsDuration() : std::chrono::milliseconds{0};
}

}  // namespace gimbal::gui
