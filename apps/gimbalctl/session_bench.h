#pragma once
// A one-port session as the calibration commands' bench: calibrate and check
// send their commands through it and wait on its loop.
#include <chrono>
#include <functional>

#include "apps/gimbalctl/calibrate.h"
#include "apps/gimbalctl/session.h"

namespace gimbalctl {

class SessionBench : public CalibrationBench {
  public:
    explicit SessionBench(Session& session) : session_(session) {}
    gimbal::DeviceSession& device() override { return session_.device(); }
    gimbal::Language language() const override { return session_.language(); }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return session_.RunUntil(done, timeout);
    }
    bool Lost() const override { return session_.hung_up(); }

  private:
    Session& session_;
};

}  // namespace gimbalctl
