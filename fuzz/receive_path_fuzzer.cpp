// The receive path on arbitrary bytes in arbitrary pieces. Input: one byte
// choosing the tab, then pieces, each a length byte and that many bytes.
//
// First the ring and the parser alone, with their invariants checked after
// every tick: nothing is written past the frame buffer or the ring, and only
// frames with a good header, length, trailer and checksum come out. Then the
// same pieces go through the main window (notification, ring, 5 ms tick,
// dispatch by tab into the upgrade or calibration handler) on the virtual
// clock, where the sanitizers watch every handler. One main window serves
// the whole run and is put back between inputs, and no input allocates in
// the harness: building a window, or a vector per piece, costs far more than
// most inputs do.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/link/frame.h"
#include "core/link/frame_parser.h"
#include "core/link/receive_ring.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/presenter_bench.h"

namespace {

using gimbal::FrameAssembler;
using gimbal::ParserState;
using gimbal::ReceiveRing;

using Bytes = std::span<const std::uint8_t>;

// Calls `f` with each piece of `in`, in order.
template <typename F>
void ForEachPiece(Bytes in, F&& f) {
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t want = in[i++];
        const std::size_t n = std::min(want, in.size() - i);
        f(in.subspan(i, n));
        i += n;
    }
}

void CheckTick(const ReceiveRing& ring, const ParserState& state, const FrameAssembler& parser,
               const std::uint8_t* got) {
    FUZZ_CHECK(ring.Count() >= 0 && ring.Count() <= ReceiveRing::kSize);
    FUZZ_CHECK(state.m_parserState >= 0 && state.m_parserState <= 4);
    FUZZ_CHECK(parser.frame_len() >= 0 && parser.frame_len() <= FrameAssembler::kFrameSize);
    if (state.m_parserState == 4)
        FUZZ_CHECK(state.m_remaining >= 1 &&
                   parser.frame_len() + state.m_remaining <= FrameAssembler::kFrameSize);
    if (got == nullptr) return;

    FUZZ_CHECK(got == parser.frame());
    FUZZ_CHECK(ring.Count() == 0);
    FUZZ_CHECK(got[0] == gimbal::frame::kHeader1 && got[1] == gimbal::frame::kHeader2);
    const int length = got[2] | (got[3] << 8);
    FUZZ_CHECK(length >= 3 && length <= FrameAssembler::kMaxLength);
    FUZZ_CHECK(parser.frame_len() == length + 2);
    FUZZ_CHECK(got[length + 1] == gimbal::frame::kTrailer);
    std::uint8_t sum = 0;
    for (int i = 2; i < length; ++i) sum = static_cast<std::uint8_t>(sum + got[i]);
    FUZZ_CHECK(sum == got[length]);
}

void ParserAlone(Bytes in) {
    ReceiveRing ring;
    ParserState state;
    FrameAssembler parser;
    // The bytes that have arrived, in order; those not yet taken into the
    // ring wait here as they would in the driver. Kept across inputs so that
    // only a longer input than any before allocates.
    static std::vector<std::uint8_t>& driver = *new std::vector<std::uint8_t>;
    driver.clear();
    std::size_t taken = 0;
    auto tick = [&] {
        for (int n = 0; n < 255 && taken < driver.size() && ring.Free() > 0; ++n)
            FUZZ_CHECK(ring.PushReceiveByte(driver[taken++]));
        const std::uint8_t* got = parser.PollReceiveRing(ring, state);
        CheckTick(ring, state, parser, got);
        // A tick drains the ring, or stops at a trailer and empties it.
        FUZZ_CHECK(ring.Count() == 0);
    };
    ForEachPiece(in, [&](Bytes piece) {
        driver.insert(driver.end(), piece.begin(), piece.end());
        tick();
    });
    while (taken < driver.size()) tick();
}

// The main window kept for the whole run, with the port closed between inputs.
class HeldMainWindow {
  public:
    HeldMainWindow() { bench_.core->InitMainWindow(); }

    // As after start-up with the port opened on `tab`: no bytes waiting, no
    // parse under way.
    gimbal::testing::PresenterBench& Prepare(int tab) {
        gimbal::MainWindowCore& core = *bench_.core;
        // Most inputs end with the driver and the ring read empty and no
        // receive pause, and the port stays open for the next one. Served
        // packet requests can leave a pause or bytes behind: close, forget
        // them and open again.
        if (!bench_.port().is_open() || bench_.port().Queued() != 0 || core.receive_paused()) {
            if (bench_.port().is_open()) core.OnBnClickedOpenSerial();
            bench_.port().Flush();
            core.OnBnClickedOpenSerial();
        }
        FUZZ_CHECK(bench_.port().is_open() && core.device().link().is_open());
        FUZZ_CHECK(!core.receive_paused());
        // The parser keeps a half frame across inputs, as it would across a
        // close: start it hunting as a fresh window's does.
        core.device().link().parser() = {};
        core.OnTcnSelchangeTab(tab);
        return bench_;
    }

    // Forgets what the input left on record. Done before the input ends, so
    // that what it allocated it also frees: libFuzzer's leak search runs
    // after every input whose allocations and frees do not match.
    void Tidy() {
        bench_.port().written.clear();
        gimbal::testing::RecordingView& view = bench_.view;
        view.log_text.clear();
        view.entries.clear();
        view.progress_history.clear();
        view.boxes.clear();
    }

  private:
    gimbal::testing::PresenterBench bench_;
};

void ThroughTheMainWindow(int tab, Bytes in) {
    // Never destroyed: libFuzzer ends the process without unwinding.
    static HeldMainWindow& held = *new HeldMainWindow;
    gimbal::testing::PresenterBench& bench = held.Prepare(tab);
    ForEachPiece(in, [&](Bytes piece) {
        bench.port().Deliver(piece);
        bench.Advance(std::chrono::milliseconds(5));
    });
    // Until the port has handed over every byte (a pause after a served
    // packet holds them up to 150 ms), then one more tick to parse the rest.
    bench.RunUntil([&] { return bench.port().Queued() == 0; }, std::chrono::milliseconds(200));
    bench.Advance(std::chrono::milliseconds(5));
    held.Tidy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Bytes pieces{data + 1, size - 1};
    ParserAlone(pieces);
    ThroughTheMainWindow(data[0] % 3, pieces);
    return 0;
}
