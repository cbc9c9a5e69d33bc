#include "core/link/frame.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/link/gimbal_link.h"

namespace gimbal {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Frame, ReadVersionCommand) {
    EXPECT_EQ(frame::Encode({0x03, 0x34}),
              (std::vector<std::uint8_t>{0xAA, 0x55, 0x06, 0x00, 0x03, 0x34, 0x3D, 0xFF}));
}

TEST(Frame, EmptyPayloadAndPayloadThatLooksLikeFraming) {
    EXPECT_EQ(frame::Encode({}), (Bytes{0xAA, 0x55, 0x04, 0x00, 0x04, 0xFF}));
    // No escaping: header and trailer values inside the payload go out as
    // they are and count in the sum (0x07 + 0xAA + 0x55 + 0xFF = 0x205).
    EXPECT_EQ(frame::Encode({0xAA, 0x55, 0xFF}),
              (Bytes{0xAA, 0x55, 0x07, 0x00, 0xAA, 0x55, 0xFF, 0x05, 0xFF}));
}

TEST(Frame, LengthHighByteEntersTheChecksum) {
    // 252 bytes: L = 256, length bytes 00 01.
    Bytes payload(252);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const Bytes f = frame::Encode(payload);
    ASSERT_EQ(f.size(), 258u);
    EXPECT_EQ(f[2], 0x00);
    EXPECT_EQ(f[3], 0x01);
    std::uint8_t sum = 0x01;  // 0x00 + 0x01 of the length
    for (std::uint8_t b : payload) sum = static_cast<std::uint8_t>(sum + b);
    EXPECT_EQ(f[256], sum);
    EXPECT_EQ(f[257], 0xFF);
    EXPECT_TRUE(frame::VerifyFrameChecksum(f.data()));
}

TEST(Frame, DataPacketOnAClosedPortIsCompletedButNotSent) {
    // An upgrade data packet: 5 header bytes and 1056 data bytes in the
    // 1200-byte transmit buffer.
    CGimbalLink link;
    std::uint8_t* buf = link.tx_buffer();
    const std::uint8_t header[5] = {0x03, 0xE3, 0x07, 0x20, 0x04};
    std::copy(header, header + 5, buf + frame::kPayloadOffset);
    for (int i = 0; i < 1056; ++i)
        buf[frame::kPayloadOffset + 5 + i] = static_cast<std::uint8_t>(i * 13);
    buf[1067] = 0x5A;  // the first byte past the frame

    EXPECT_EQ(link.SendFrame(buf, 1061), 0);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[1], 0x55);
    EXPECT_EQ(buf[2], 0x29);
    EXPECT_EQ(buf[3], 0x04);
    EXPECT_EQ(buf[1066], 0xFF);
    EXPECT_EQ(buf[1067], 0x5A);
    EXPECT_TRUE(frame::VerifyFrameChecksum(buf));
}

TEST(Frame, ChecksumCatchesAnyChangedLengthOrPayloadByte) {
    const Bytes good = frame::Encode({0x01, 0x41, 0x00, 0x04, 0x00, 0xF4, 0xFF});
    ASSERT_TRUE(frame::VerifyFrameChecksum(good.data()));
    // Every byte from the low length byte through the checksum, except the
    // high length byte (changing it moves the checksum position off the frame;
    // the parser rejects such lengths before it checks the sum).
    for (std::size_t i = 2; i + 1 < good.size(); ++i) {
        if (i == 3) continue;
        Bytes bad = good;
        bad[i] = static_cast<std::uint8_t>(bad[i] + 1);
        EXPECT_FALSE(frame::VerifyFrameChecksum(bad.data())) << "byte " << i;
    }
}

TEST(Frame, VerifyTakesExactlyOneWholeFrame) {
    const Bytes good = frame::Encode({0x03, 0xE3, 0x05});
    auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes longer = good;
    longer.push_back(0x00);
    const Bytes cut(good.begin(), good.end() - 1);
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
    };
    const Case kCases[] = {
        {"good", good, true},
        {"empty payload", frame::Encode({}), true},
        {"first header byte", changed(0, 0xAB), false},
        {"second header byte", changed(1, 0xAA), false},
        {"trailer", changed(good.size() - 1, 0xFE), false},
        {"sum", changed(good.size() - 2, 0x00), false},
        {"a byte more than L says", longer, false},
        {"a byte less than L says", cut, false},
        {"too short to hold a length", {0xAA, 0x55, 0x04}, false},
    };
    for (const Case& c : kCases) EXPECT_EQ(frame::Verify(c.bytes), c.ok) << c.what;
}

}  // namespace
}  // namespace gimbal
