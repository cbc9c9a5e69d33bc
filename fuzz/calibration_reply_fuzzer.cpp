// Replies from the gimbal on any verified frame. Input: one byte of settings
// (tab, language, a timed request waiting, upgrade handshake), then the
// payload.
//
// Calibration: the frame sits alone in a buffer of its exact size, so a field
// read past the frame is a heap overflow the address sanitizer reports.
// Upgrade: the frame arrives on the port while the start command waits for
// its answer. Either way a frame too short for its code's fields must change
// nothing at all: not the view, not the port, not a listener.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/link/frame.h"
#include "core/ops/outcomes.h"
#include "fuzz/fuzz_check.h"
#include "sim/sample_firmware.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/presenter_bench.h"

namespace {

using gimbal::testing::PresenterBench;

// The least declared length that holds every field the reply to `code` is
// read for (board and code at 4 and 5, then its data); 0 for codes no
// decoder reads. Written from the reply layouts, apart from the decoders,
// so a decoder's own bound is what is checked.
int LeastLength(std::uint8_t code, bool upgrade) {
    if (upgrade) {
        switch (code) {
            case 0xE0:  // start answer: board, code, argument
            case 0xE3:  // packet request: board, code, index
            case 0xE5:  // relayed progress: board, code, count
            case 0xE7:  // erase report: board, code, result
                return 7;
            default:
                return 0;
        }
    }
    switch (code) {
        case 0x34:  // versions: four bytes
        case 0x38:  // joystick middle: two 16-bit readings
            return 10;
        case 0x36:  // joystick up, down, left, right: one 16-bit reading
        case 0x37:
        case 0x39:
        case 0x3A:
            return 8;
        case 0x40:  // gyro: three 16-bit readings
            return 12;
        case 0x41:  // acc: sub-command and three 16-bit readings
            return 13;
        case 0x42:  // bare confirmations
        case 0xF1:
        case 0xF4:
            return 6;
        default:
            return 0;
    }
}

class CountingListener : public gimbal::DeviceListener {
  public:
    void OnLog(const gimbal::LogEntry&) override { ++events; }
    void OnPortOpened() override { ++events; }
    void OnPortClosed() override { ++events; }
    void OnUpgradeStarted() override { ++events; }
    void OnUpgradeStateChanged(gimbal::UpgradeState) override { ++events; }
    void OnUpgradeProgress(const gimbal::UpgradeProgress&) override { ++events; }
    void OnUpgradeEnded(const gimbal::UpgradeResult&) override { ++events; }
    void OnCalibrationReply(const gimbal::CalibrationReply&,
                            const gimbal::CalibrationCommand*) override {
        ++events;
    }
    void OnCalibrationFailed(const gimbal::CalibrationCommand&,
                             gimbal::CalibrationOutcome) override {
        ++events;
    }
    void OnDeviceLost(std::string_view) override { ++events; }
    int events = 0;
};

// Everything of the core a reply could change that can be seen from outside.
struct Seen {
    std::string log;
    std::map<std::pair<gimbal::Page, int>, std::string> texts;
    std::map<std::pair<gimbal::Page, int>, int> ints;
    std::map<std::pair<gimbal::Page, int>, bool> enabled;
    std::vector<int> progress;
    std::size_t boxes = 0;
    std::vector<std::vector<std::uint8_t>> written;
    std::vector<int> timers;  // the ids running
    int events = 0;
    bool operator==(const Seen&) const = default;
};

Seen Look(PresenterBench& bench, const CountingListener& listener) {
    const auto& v = bench.view;
    Seen seen;
    seen.log = v.log_text;
    seen.texts = v.texts;
    seen.ints = v.ints;
    seen.enabled = v.enabled;
    seen.progress = v.progress_history;
    seen.boxes = v.boxes.size();
    seen.written = bench.port().written;
    for (int id = 1; id <= 6; ++id)
        if (bench.timers.IsRunning(id)) seen.timers.push_back(id);
    seen.events = listener.events;
    return seen;
}

// A firmware file for the handshake, written once for the whole run.
const std::string& FirmwarePath() {
    static gimbal::testing::TempDir& dir = *new gimbal::testing::TempDir;
    static const std::string path = dir.Write("fw.bin", gimbal::sim::MakeSampleFirmware(3));
    return path;
}

void CalibrationReply(std::uint8_t settings, const std::vector<std::uint8_t>& frame) {
    PresenterBench bench;
    CountingListener listener;
    bench.core->AddListener(&listener);
    bench.core->InitMainWindow();
    if (settings & 4) bench.core->SetLanguage(gimbal::LANG_CHINESE);
    bench.core->OnTcnSelchangeTab(1 + (settings & 1));
    if (settings & 2) bench.core->Click(*gimbal::FindCalibrationCommand("init-gyro"));
    const Seen before = Look(bench, listener);
    bench.core->device().OnFrame(frame.data());
    // A reply is only shown; it never sends anything (the port is closed).
    FUZZ_CHECK(bench.port().written.empty());
    const int length = gimbal::frame::DeclaredLength(frame.data());
    if (length < 6 || length < LeastLength(frame[5], false))
        FUZZ_CHECK(Look(bench, listener) == before);
    bench.core->RemoveListener(&listener);
}

// A main window whose start command waits for its answer.
struct Handshake {
    Handshake() {
        bench.core->InitMainWindow();
        bench.view.next_file = FirmwarePath();
        bench.core->OpenFirmwareFile();
        bench.core->DownloadFirmware();
        // The first tick sends the start command; the next upgrade tick is
        // 50 ms away, so a 5 ms step runs only the receive path.
        bench.Advance(std::chrono::milliseconds(50));
        bench.core->AddListener(&listener);
    }
    ~Handshake() { bench.core->RemoveListener(&listener); }
    Seen Step(std::chrono::milliseconds d) {
        bench.Advance(d);
        return Look(bench, listener);
    }
    PresenterBench bench;
    CountingListener listener;
};

void UpgradeReply(const std::vector<std::uint8_t>& frame) {
    const int length = gimbal::frame::DeclaredLength(frame.data());
    const bool short_frame = length < 6 || length < LeastLength(frame[5], true);
    if (!short_frame) return;  // whole replies are the receive-path target's
    // Part of the upgrade's state shows only later, in what the next ticks
    // do: a twin that never heard the frame must go on exactly alike.
    Handshake heard;
    Handshake twin;
    heard.bench.port().Deliver(frame);
    FUZZ_CHECK(heard.Step(std::chrono::milliseconds(5)) == twin.Step(std::chrono::milliseconds(5)));
    FUZZ_CHECK(heard.Step(std::chrono::seconds(1)) == twin.Step(std::chrono::seconds(1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size - 1 > gimbal::frame::kMaxPayload) return 0;
    const std::uint8_t settings = data[0];
    const std::vector<std::uint8_t> frame =
        gimbal::frame::Encode(std::span<const std::uint8_t>(data + 1, size - 1));
    FUZZ_CHECK(gimbal::frame::Verify(frame));
    if (settings & 8)
        UpgradeReply(frame);
    else
        CalibrationReply(settings, frame);
    return 0;
}
