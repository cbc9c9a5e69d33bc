// The link's hot paths: framing a payload in place, and the receive path
// (ring, parser, checksum) from bytes read off the port to verified frames.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/link/frame.h"
#include "core/link/frame_parser.h"
#include "core/link/receive_ring.h"

namespace {

using namespace gimbal;

void BM_EncodeFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(n) + frame::kOverhead);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        buf[frame::kPayloadOffset + i] = static_cast<std::uint8_t>(i * 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame::EncodeInPlace(buf.data(), n));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (n + frame::kOverhead));
}
// A command, a frame with L = 256, an upgrade data packet.
BENCHMARK(BM_EncodeFrame)->Arg(2)->Arg(252)->Arg(1061);

// One read per frame, as the gimbal answers one request at a time; the read
// carries `noise` bytes of line noise in front of the frame.
void BM_ReceivePath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int noise = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> read(static_cast<std::size_t>(noise));
    for (std::size_t i = 0; i < read.size(); ++i)
        read[i] = static_cast<std::uint8_t>((i * 37) % 0xA0);
    std::vector<std::uint8_t> f(static_cast<std::size_t>(n) + frame::kOverhead);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        f[frame::kPayloadOffset + i] = static_cast<std::uint8_t>(i);
    frame::EncodeInPlace(f.data(), n);
    read.insert(read.end(), f.begin(), f.end());

    ReceiveRing ring;
    ParserState parser_state;
    FrameAssembler parser;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Reads of at most 255 bytes, each followed by a parse tick.
        for (std::size_t at = 0; at < read.size();) {
            const std::size_t end = std::min(read.size(), at + 255);
            for (; at < end; ++at) ring.PushReceiveByte(read[at]);
            if (parser.PollReceiveRing(ring, parser_state) != nullptr) ++frames;
        }
    }
    if (frames != state.iterations()) state.SkipWithError("a frame was not dispatched");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(read.size()));
    state.SetItemsProcessed(frames);
}
// A short reply, the largest frame the parser assembles, and a reply behind noise.
BENCHMARK(BM_ReceivePath)->Args({6, 0})->Args({506, 0})->Args({6, 200});

}  // namespace
