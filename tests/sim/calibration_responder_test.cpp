// The simulated gimbal's calibration responder: what it leaves unanswered and
// which board answers.
#include "sim/calibration_responder.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"

namespace gimbal {
namespace {

TEST(CalibrationResponder, SilentForUnansweredAndForeignCodes) {
    sim::CalibrationResponder responder;
    responder.unanswered = {0x40};
    const auto answer = [&](std::vector<std::uint8_t> payload) {
        const auto frame = frame::Encode(payload);
        return responder.Answer(frame.data(), static_cast<int>(frame.size()));
    };
    EXPECT_FALSE(answer({0x01, 0x40}));
    EXPECT_TRUE(answer({0x01, 0x42, 0x01}));
    const std::uint8_t kOtherCodes[] = {0x33, 0x35, 0x3B, 0x43, 0xE0, 0xE3, 0xE7, 0xF2, 0xF3, 0xF5};
    for (const std::uint8_t code : kOtherCodes) {
        EXPECT_FALSE(sim::CalibrationResponder::IsCalibrationCode(code)) << int{code};
        EXPECT_FALSE(answer({0x03, code})) << int{code};
    }
    // The acc command without its sub-command is not understood.
    EXPECT_FALSE(answer({0x01, 0x41}));
    // A frame shorter than its declared length is not read.
    auto frame = frame::Encode({0x00, 0xF1});
    EXPECT_FALSE(responder.Answer(frame.data(), static_cast<int>(frame.size()) - 1));
}

TEST(CalibrationResponder, AnswersFromTheBoardThatWasAsked) {
    sim::CalibrationResponder responder;
    const auto frame = frame::Encode({0x00, 0xF1});
    const auto reply = responder.Answer(frame.data(), static_cast<int>(frame.size()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (std::vector<std::uint8_t>{0x00, 0xF1}));
}

}  // namespace
}  // namespace gimbal
