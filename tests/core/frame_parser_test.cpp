// The receive ring and the frame parser: what a stream of reads, one parse
// tick after each, turns into.
#include "core/link/frame_parser.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/link/receive_ring.h"
#include "tests/support/bytes.h"

namespace gimbal {
namespace {

using Bytes = testing::ByteString;
using testing::Cat;

Bytes Payload(std::size_t n, std::uint8_t first) {
    Bytes p(n);
    // No 0xAA anywhere, so a dropped frame's body cannot start a new one.
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>((first + i) % 0xA0);
    return p;
}

// A frame that passes all checks but whose last byte is `trailer`.
Bytes WithTrailer(Bytes f, std::uint8_t trailer) {
    f.back() = trailer;
    return f;
}

Bytes WithBadSum(Bytes f) {
    f[f.size() - 2] = static_cast<std::uint8_t>(f[f.size() - 2] + 1);
    return f;
}

// A frame with a declared length L that the parser must refuse, followed by
// a few body bytes.
Bytes DeclaredLength(int length) {
    return {0xAA,
            0x55,
            static_cast<std::uint8_t>(length & 0xFF),
            static_cast<std::uint8_t>(length >> 8),
            0x01,
            0x02,
            0x03};
}

const Bytes kA = frame::Encode({0x03, 0x34, 5, 1, 20, 2});
const Bytes kB = frame::Encode({0x01, 0x40, 0xF6, 0xFF, 0x03, 0x00, 0x00, 0x00});
const Bytes kLong257 = frame::Encode(Payload(253, 1));  // L = 0x0101
const Bytes kLong510 = frame::Encode(Payload(506, 7));  // L = 0x01FE: the whole frame buffer
const Bytes kZeroLow = frame::Encode(Payload(252, 3));  // L = 0x0100

struct ParseCase {
    const char* what;
    std::vector<Bytes> reads;                // each read is followed by one parse tick
    std::vector<std::optional<Bytes>> want;  // the frame each tick dispatches
};

const ParseCase kCases[] = {
    {"garbage before a frame", {Cat({{0x00, 0x55, 0xAA, 0x03, 0x55, 0xFF}, kA})}, {kA}},
    // The second 0xAA sends the parser back to hunting and the 0x55 is dropped.
    {"AA AA 55 is not a header", {Cat({{0xAA}, kA}), kB}, {std::nullopt, kB}},
    {"zero low length byte drops the frame", {kZeroLow, kA}, {std::nullopt, kA}},
    // The bytes behind a wrong trailer stay in the ring and are parsed.
    {"wrong trailer", {Cat({WithTrailer(kA, 0xFE), kB})}, {kB}},
    // A wrong checksum is found only after the ring has been emptied.
    {"wrong checksum", {Cat({WithBadSum(kA), kB}), kB}, {std::nullopt, kB}},
    {"two frames in one read: the second goes with the ring",
     {Cat({kA, kB}), {}},
     {kA, std::nullopt}},
    {"frame split across reads and ticks",
     {Bytes(kA.begin(), kA.begin() + 1), Bytes(kA.begin() + 1, kA.begin() + 3),
      Bytes(kA.begin() + 3, kA.end() - 1), Bytes(kA.end() - 1, kA.end())},
     {std::nullopt, std::nullopt, std::nullopt, kA}},
    {"L between 256 and 510", {kLong257, kLong510}, {kLong257, kLong510}},
    // The two lengths the parser cannot assemble: dropped, and the frame
    // right behind is found.
    {"L = 1", {Cat({DeclaredLength(1), kA})}, {kA}},
    {"L = 2", {Cat({DeclaredLength(2), kA})}, {kA}},
    {"L = 511", {Cat({DeclaredLength(511), kA})}, {kA}},
    {"L = 0xFFFF", {Cat({DeclaredLength(0xFFFF), kA})}, {kA}},
};

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, DispatchesExactlyTheExpectedFrames) {
    const ParseCase& c = GetParam();
    ASSERT_EQ(c.reads.size(), c.want.size());
    ReceiveRing ring;
    ParserState state;
    FrameAssembler parser;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        for (std::uint8_t b : c.reads[i]) ASSERT_TRUE(ring.PushReceiveByte(b));
        const std::uint8_t* got = parser.PollReceiveRing(ring, state);
        if (!c.want[i]) {
            EXPECT_EQ(got, nullptr) << "tick " << i;
            continue;
        }
        ASSERT_NE(got, nullptr) << "tick " << i;
        const Bytes& want = *c.want[i];
        EXPECT_EQ(parser.frame_len(), static_cast<int>(want.size()));
        EXPECT_EQ(Bytes(got, got + want.size()), want) << "tick " << i;
        // The ring is emptied at a trailer.
        EXPECT_EQ(ring.Count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Parser, ParserTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& param_info) {
                             std::string name;
                             for (const char* p = param_info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Parser, StateSurvivesBetweenPollsAndIsKeptInTheLinkState) {
    ReceiveRing ring;
    ParserState state;
    FrameAssembler parser;
    for (std::size_t i = 0; i < 6; ++i) ring.PushReceiveByte(kA[i]);
    EXPECT_EQ(parser.PollReceiveRing(ring, state), nullptr);
    EXPECT_EQ(state.m_parserState, 4);
    EXPECT_EQ(state.m_remaining, kA[2] - 2 - 2);  // L - 2, less the two body bytes taken
    // Clearing the ring (port opened) keeps the parser where it was.
    ring.ClearReceiveRing();
    for (std::size_t i = 6; i < kA.size(); ++i) ring.PushReceiveByte(kA[i]);
    EXPECT_NE(parser.PollReceiveRing(ring, state), nullptr);
    EXPECT_EQ(state.m_parserState, 0);
}

TEST(ReceiveRing, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
    ReceiveRing ring;
    // Move the indices near the end so the next bytes wrap.
    for (int i = 0; i < 500; ++i) ring.PushReceiveByte(0);
    for (int i = 0; i < 500; ++i) ring.PopReceiveByte();
    for (int i = 0; i < ReceiveRing::kSize; ++i)
        ASSERT_TRUE(ring.PushReceiveByte(static_cast<std::uint8_t>(i * 3))) << i;
    EXPECT_EQ(ring.Count(), ReceiveRing::kSize);
    EXPECT_EQ(ring.Free(), 0);
    // Full: an unread byte is never overwritten and the count stays put.
    EXPECT_FALSE(ring.PushReceiveByte(0xEE));
    EXPECT_EQ(ring.Count(), ReceiveRing::kSize);
    for (int i = 0; i < ReceiveRing::kSize; ++i)
        ASSERT_EQ(ring.PopReceiveByte(), static_cast<std::uint8_t>(i * 3)) << i;
    EXPECT_EQ(ring.Count(), 0);

    ring.PushReceiveByte(1);
    ring.ClearReceiveRing();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.Free(), ReceiveRing::kSize);
}

}  // namespace
}  // namespace gimbal
