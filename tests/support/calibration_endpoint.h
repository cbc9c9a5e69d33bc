#pragma once
// A device endpoint that answers only the calibration command set, through
// the simulated gimbal's CalibrationResponder, a fixed delay after each
// command frame arrives. For tests of the calibration pages on the virtual
// clock without the whole device model.
#include <deque>
#include <utility>
#include <vector>

#include "core/link/frame.h"
#include "sim/calibration_responder.h"
#include "sim/device_endpoint.h"

namespace gimbal::testing {

class CalibrationEndpoint : public sim::DeviceEndpoint {
  public:
    sim::CalibrationResponder responder;
    sim::Micros reply_delay{20000};

    void SetSink(Sink sink) override { sink_ = std::move(sink); }
    // The host writes one whole frame per write.
    void Receive(std::span<const std::uint8_t> bytes, sim::Micros now) override {
        ++commands;
        auto reply = responder.Answer(bytes.data(), static_cast<int>(bytes.size()));
        if (reply) pending_.push_back({now + reply_delay, frame::Encode(*reply)});
    }
    void Advance(sim::Micros now) override {
        while (!pending_.empty() && pending_.front().first <= now) {
            const auto bytes = std::move(pending_.front().second);
            pending_.pop_front();
            if (sink_) sink_(bytes);
        }
    }
    sim::Micros NextWakeup() const override {
        return pending_.empty() ? sim::Micros::max() : pending_.front().first;
    }

    int commands = 0;

  private:
    Sink sink_;
    std::deque<std::pair<sim::Micros, std::vector<std::uint8_t>>> pending_;
};

}  // namespace gimbal::testing
