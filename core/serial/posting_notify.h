#pragma once
// The port watcher's notices, handed to an event loop's thread.
#include <functional>

#include "core/runtime/event_loop.h"
#include "core/serial/serial_port.h"

namespace gimbal {

// Hands the watcher's notifications to a loop.
class PostingNotify : public SerialNotify {
  public:
    PostingNotify(EventLoop& loop, std::function<void()> on_data, std::function<void()> on_hangup,
                  std::function<void()> on_written)
        : loop_(loop),
          on_data_(std::move(on_data)),
          on_hangup_(std::move(on_hangup)),
          on_written_(std::move(on_written)) {}
    void notify_received(int) override { loop_.Post(on_data_); }
    void notify_hangup(int) override { loop_.Post(on_hangup_); }
    void notify_written(int) override { loop_.Post(on_written_); }

  private:
    EventLoop& loop_;
    std::function<void()> on_data_;
    std::function<void()> on_hangup_;
    std::function<void()> on_written_;
};

}  // namespace gimbal
