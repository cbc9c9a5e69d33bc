#include "link/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace gimbal {
namespace {

std::vector<std::uint8_t> Encode(std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> buf(payload.size() + frame::kOverhead);
    std::copy(payload.begin(), payload.end(), buf.begin() + frame::kPayloadOffset);
    buf.resize(frame::EncodeInPlace(buf.data(), static_cast<int>(payload.size())));
    return buf;
}

TEST(Frame, ReadVersionCommand) {
    EXPECT_EQ(Encode({0x03, 0x34}),
              (std::vector<std::uint8_t>{0xAA, 0x55, 0x06, 0x00, 0x03, 0x34, 0x3D, 0xFF}));
}

}  // namespace
}  // namespace gimbal
