// A whole upgrade against the simulated gimbal on the virtual clock: what it
// costs in real time to run minutes of wire time, as the tests do.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "tests/support/presenter_bench.h"

namespace {

using namespace gimbal;

// Compared with the upgrade's state() cast to int, so it must follow that enumeration if its
// values change.
constexpr int kStateComplete = 10;

void BM_VirtualClockUpgrade(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    sim::SampleFirmwareOptions options;
    // This makes 63460 bytes, 100 past a multiple of 1056, and the three board sizes below leave
    // 17, 0 and 500, so even and uneven sizes are both run.
    options.image_size = 60 * 1056 + 100;
    options.board_size[0] = 20 * 1056 + 17;
    options.board_size[1] = 20 * 1056;
    options.board_size[2] = 20 * 1056 + 500;
    const std::vector<std::uint8_t> file = sim::MakeSampleFirmware(kind, options);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("gimbal_bench_" + std::to_string(getpid()) + std::string(sim::SampleFirmwareSuffix(kind)));
    {
        // The inner scope closes the stream, so the bytes are on disk before OpenFirmwareFile
        // reads them.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }

    sim::Micros wire_time{0};
    for (auto _ : state) {
        // Device and bench are rebuilt on each pass, so no state carries over, and their setup
        // counts in the measured real time.
        sim::GimbalDevice device;
        testing::PresenterBench bench;
        bench.core->InitMainWindow();
        bench.Attach(device);
        bench.view.next_file = path.string();
        bench.core->OpenFirmwareFile();
        // Taken after the file is open, so wire_time covers the download alone.
        const sim::Micros start = bench.timers.now;
        bench.core->DownloadFirmware();
        const bool stopped =
            bench.RunUntil([&] { return !bench.core->upgrade().running(); },
                           std::chrono::duration_cast<sim::Micros>(std::chrono::minutes(30)));
        // A failed upgrade also stops running, so the final state is checked as well as the stop.
        if (!stopped || static_cast<int>(bench.core->upgrade().state()) != kStateComplete) {
            state.SkipWithError("the upgrade did not complete");
            break;
        }
        wire_time += bench.timers.now - start;
    }
    std::filesystem::remove(path);
    // The guard avoids a division by zero; the counter is the mean virtual seconds per upgrade.
    if (state.iterations() > 0)
        state.counters["wire_s"] = std::chrono::duration<double>(wire_time).count() /
                                   static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
// One image for three boards, and three images of their own.
BENCHMARK(BM_VirtualClockUpgrade)->Arg(3)->Arg(0x13)->Unit(benchmark::kMillisecond);

}  // namespace
