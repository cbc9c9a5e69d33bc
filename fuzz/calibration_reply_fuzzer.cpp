// The calibration reply decoder on any verified frame. Input: one byte of
// settings (tab, language, a timed request waiting), then the payload. The
// frame sits alone in a buffer of its exact size, so a field read past the
// frame is a heap overflow the address sanitizer reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/link/frame.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/virtual_bench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size - 1 > gimbal::frame::kMaxPayload) return 0;
    const std::uint8_t settings = data[0];
    const int n = static_cast<int>(size - 1);

    std::vector<std::uint8_t> frame(static_cast<std::size_t>(n) + gimbal::frame::kOverhead);
    std::copy(data + 1, data + size, frame.begin() + gimbal::frame::kPayloadOffset);
    gimbal::frame::EncodeInPlace(frame.data(), n);
    FUZZ_CHECK(gimbal::frame::VerifyFrameChecksum(frame.data()));

    gimbal::testing::VirtualBench bench;
    bench.core->InitMainWindow();
    if (settings & 4) bench.core->SetLanguage(gimbal::LANG_CHINESE);
    bench.core->SetCurrentTab(1 + (settings & 1));
    if (settings & 2) bench.core->OnBnClickedInitGyro();
    bench.core->OnCalibrationReply(frame.data());
    // A reply is only shown; it never sends anything (the port is closed).
    FUZZ_CHECK(bench.port().written.empty());
    return 0;
}
