// The device's frame finder on streams a real line delivers: noise between
// frames, frames cut short, corrupted bytes, and any split into reads.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/gimbal_device.h"
#include "tests/support/calibration_endpoint.h"

namespace gimbal {
namespace {

using sim::DeviceFrameDecoder;
using testing::EncodeFrame;
using Bytes = std::vector<std::uint8_t>;

struct Found {
    std::vector<Bytes> frames;
    int bad = 0;
};

Found FeedInChunks(const Bytes& stream, std::size_t chunk) {
    DeviceFrameDecoder decoder;
    Found found;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        decoder.Feed(
            std::span<const std::uint8_t>(stream.data() + at, n),
            [&](const std::uint8_t* f, int len) { found.frames.emplace_back(f, f + len); },
            [&] { ++found.bad; });
    }
    return found;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(DeviceFrameDecoder, FindsFramesInDamagedStreamsWhateverTheReads) {
    const Bytes read_version = EncodeFrame({0x03, 0x34});
    const Bytes request = EncodeFrame({0x03, 0xE3, 0x05});
    // A data packet whose data holds a header, a length and the trailer byte.
    Bytes data_payload = {0x03, 0xE3, 0x00, 0x08, 0x00, 0xAA, 0x55,
                          0x06, 0x00, 0xFF, 0xAA, 0x55, 0xFF};
    const Bytes packet = EncodeFrame(data_payload);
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

TEST(DeviceFrameDecoder, KeepsOnlyAnUnfinishedFrame) {
    DeviceFrameDecoder decoder;
    int frames = 0;
    auto feed = [&](const Bytes& bytes) {
        decoder.Feed(
            bytes, [&](const std::uint8_t*, int) { ++frames; }, [] {});
    };
    feed(Bytes(5000, 0x55));  // noise with no header holds nothing back
    EXPECT_EQ(decoder.Pending(), 0u);
    const Bytes request = EncodeFrame({0x03, 0xE3, 0x05});
    feed(Bytes(request.begin(), request.begin() + 4));
    EXPECT_EQ(decoder.Pending(), 4u);
    feed(Bytes(request.begin() + 4, request.end()));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(decoder.Pending(), 0u);
}

}  // namespace
}  // namespace gimbal
