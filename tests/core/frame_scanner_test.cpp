// Finding frames on streams a real line delivers: noise between frames,
// frames cut short, corrupted bytes, and any split into reads.
#include "core/link/frame_scanner.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace gimbal {
namespace {

using frame::FrameFollower;
using frame::FrameScanner;
using Bytes = testing::ByteString;
using testing::Cat;

struct Found {
    std::vector<Bytes> frames;
    int bad = 0;
};

Found FeedInChunks(const Bytes& stream, std::size_t chunk) {
    // As the simulated gimbal reads: a board id and a code at least.
    FrameScanner decoder(frame::kMinLength + 2);
    Found found;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        decoder.Feed(
            std::span<const std::uint8_t>(stream.data() + at, n),
            [&](std::span<const std::uint8_t> f) { found.frames.emplace_back(f.begin(), f.end()); },
            [&] { ++found.bad; });
    }
    return found;
}

TEST(FrameScanner, FindsFramesInDamagedStreamsWhateverTheReads) {
    const Bytes read_version = frame::Encode({0x03, 0x34});
    const Bytes request = frame::Encode({0x03, 0xE3, 0x05});
    // A data packet whose data holds a header, a length and the trailer byte.
    Bytes data_payload = {0x03, 0xE3, 0x00, 0x08, 0x00, 0xAA, 0x55,
                          0x06, 0x00, 0xFF, 0xAA, 0x55, 0xFF};
    const Bytes packet = frame::Encode(data_payload);
    Bytes corrupted = request;
    corrupted[5] ^= 0x40;  // the 8-bit sum catches any single damaged byte
    Bytes bad_trailer = read_version;
    bad_trailer.back() = 0xFE;
    const Bytes cut(packet.begin(), packet.begin() + 9);

    struct Case {
        const char* what;
        Bytes stream;
        std::vector<Bytes> frames;
        int bad;
    };
    const Case kCases[] = {
        {"clean frames back to back",
         Cat({read_version, packet, request}),
         {read_version, packet, request},
         0},
        {"noise without a header",
         Cat({{0x00, 0xFF, 0x55, 0x13}, packet, {0xFF, 0xFF}, request}),
         {packet, request},
         0},
        {"lone and doubled first header bytes",
         Cat({{0xAA, 0xAA}, read_version, {0xAA}, request}),
         {read_version, request},
         0},
        {"header with a length below a board and a code",
         Cat({{0xAA, 0x55, 0x05, 0x00}, request}),
         {request},
         1},
        {"header with a length beyond any frame",
         Cat({{0xAA, 0x55, 0xFF, 0x7F}, request}),
         {request},
         1},
        {"corrupted frame between good ones",
         Cat({read_version, corrupted, request}),
         {read_version, request},
         1},
        {"wrong trailer", Cat({bad_trailer, request}), {request}, 1},
        // The cut frame's length swallows the next frame; once it fails, the
        // search goes on behind its header and finds the swallowed frame.
        {"frame cut short", Cat({cut, request, read_version}), {request, read_version}, 1},
    };
    for (const Case& c : kCases) {
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.stream.size()}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", reads of " << chunk);
            const Found found = FeedInChunks(c.stream, chunk);
            EXPECT_EQ(found.frames, c.frames);
            EXPECT_GE(found.bad, c.bad);
        }
    }
}

TEST(FrameScanner, KeepsOnlyAnUnfinishedFrame) {
    FrameScanner decoder;
    int frames = 0;
    auto feed = [&](const Bytes& bytes) {
        decoder.Feed(
            bytes, [&](std::span<const std::uint8_t>) { ++frames; }, [] {});
    };
    feed(Bytes(5000, 0x55));  // noise with no header holds nothing back
    EXPECT_EQ(decoder.Pending(), 0u);
    const Bytes request = frame::Encode({0x03, 0xE3, 0x05});
    feed(Bytes(request.begin(), request.begin() + 4));
    EXPECT_EQ(decoder.Pending(), 4u);
    feed(Bytes(request.begin() + 4, request.end()));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(decoder.Pending(), 0u);
}

TEST(FrameScanner, OneReadFarLargerThanItsBuffer) {
    // Twenty of the host's largest frames, noise between them, in one read.
    Bytes data(1061);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes packet = frame::Encode(data);
    Bytes stream;
    for (int i = 0; i < 20; ++i) {
        stream.insert(stream.end(), packet.begin(), packet.end());
        stream.insert(stream.end(), {0x13, 0xAA});
    }
    FrameScanner scanner;
    int frames = 0;
    scanner.Feed(
        stream,
        [&](std::span<const std::uint8_t> f) {
            EXPECT_TRUE(std::equal(f.begin(), f.end(), packet.begin(), packet.end()));
            ++frames;
        },
        [] {});
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(scanner.Pending(), 1u);  // the last lone AA may start a header
}

// The indexes the follower gives each byte of `stream`, and the bytes that end a frame.
struct Followed {
    std::vector<int> index;
    std::vector<std::size_t> ends;
};

Followed Follow(const Bytes& stream) {
    FrameFollower follower;
    Followed out;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const FrameFollower::Position at = follower.Push(stream[i]);
        out.index.push_back(at.index);
        if (at.ends_frame()) out.ends.push_back(i);
    }
    return out;
}

TEST(FrameFollower, TracksFramesByHeaderAndLength) {
    const Bytes request = frame::Encode({0x03, 0xE3, 0x05});  // 9 bytes
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<std::size_t> ends;
    };
    const Case kCases[] = {
        {"two frames back to back", Cat({request, request}), {8, 17}},
        {"noise before and between",
         Cat({{0x00, 0x55, 0xFF}, request, {0xAA, 0x13}, request}),
         {11, 22}},
        {"AA AA 55 starts a header", Cat({{0xAA}, request}), {9}},
        // A length below an empty frame's is no frame: the stream is free again.
        {"length below four", Cat({{0xAA, 0x55, 0x03, 0x00}, request}), {12}},
        // The follower trusts the length: header bytes inside a frame are data.
        {"header inside a payload", frame::Encode({0xAA, 0x55, 0x06, 0x00}), {9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Follow(c.stream).ends, c.ends);
    }
    const Followed noisy = Follow(Cat({{0x13}, request}));
    EXPECT_EQ(noisy.index, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace gimbal
