// A real-time flash: the gimbalctl binary writes a three-image file of about
// 128 KiB into the simulated gimbal on a pseudo-terminal paced at 115200
// baud. It prints how close the wall time comes to the time the bytes need on
// the line, and what the tool itself costs in CPU and memory. It prints
// targets beside the figures and never fails on them.
//
//   flash_bench [--pace MS]... [--prompt-device]   (default: --pace 150 --pace 0)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "tests/kit/held_gimbal.h"
#include "tests/kit/process_runner.h"

namespace {

constexpr int kThreeBoards = 0x13;
// 10 bits a byte at 115200 baud.
constexpr double kWireBytesPerSecond = 11'520.0;
constexpr double kRatioTarget = 1.03;
constexpr double kCpuShareTarget = 0.01;
constexpr long kRssTargetKiB = 8 * 1024;
constexpr std::uint32_t kPacketBytes = 1056;
constexpr std::uint32_t kPacketFrameBytes = 11;  // framing around a packet's image bytes
constexpr std::uint32_t kRequestFrameBytes = 9;  // the device's request for a packet

struct Run {
    int pace_ms = 0;
    int exit_status = -1;
    double wall_s = 0;
    double wire_s = 0;
    double cpu_s = 0;
    // What the tool added to the run: start-up until its first byte, the
    // line idle while the device waited for an answer, and the end after
    // the device's last byte.
    double host_s = 0;
    long max_rss_kib = 0;
    bool images_equal = false;
};

// Writes `bytes` to `path`; false when it cannot.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<Run> FlashOnce(int pace_ms, bool prompt_device, const std::filesystem::path& dir,
                             const std::filesystem::path& firmware,
                             const std::vector<std::uint8_t>& file) {
    gimbal::kit::HeldGimbal gimbal;
    if (!gimbal.ok()) {
        std::fprintf(stderr, "flash_bench: no simulated gimbal: %s\n", gimbal.reason().c_str());
        return std::nullopt;
    }
    if (prompt_device)
        gimbal.WithDevice([](gimbal::sim::GimbalDevice& device) {
            device.config().answer_delay = gimbal::sim::Micros{0};
            device.config().response_gap = gimbal::sim::Micros{0};
            device.config().board_gap = gimbal::sim::Micros{0};
        });

    const std::filesystem::path log_dir = dir / ("pace" + std::to_string(pace_ms));
    std::error_code ignored;
    std::filesystem::create_directories(log_dir, ignored);
    gimbal::kit::ProcessRequest request;
    request.argv = {GIMBALCTL_PATH,          "flash",          "--port", gimbal.path(), "--pace",
                    std::to_string(pace_ms), firmware.string()};
    request.dir = log_dir;
    request.err_to_out = true;
    const gimbal::sim::Micros spawned = gimbal.gimbal().wire().DeviceNow();
    const gimbal::kit::ProcessRun child = gimbal::kit::RunProcess(request);
    const gimbal::sim::Micros exited = gimbal.gimbal().wire().DeviceNow();
    if (!child.failure.empty()) {
        std::fprintf(stderr, "flash_bench: %s\n", child.failure.c_str());
        return std::nullopt;
    }
    const std::string log = (log_dir / "stdout").string();

    gimbal.gimbal().Stop();
    const gimbal::sim::WireCounters counters = gimbal.gimbal().wire().counters();
    Run run;
    run.pace_ms = pace_ms;
    run.exit_status = child.status;
    run.wall_s = std::chrono::duration<double>(child.wall).count();
    run.wire_s =
        static_cast<double>(counters.from_host + counters.from_device) / kWireBytesPerSecond;
    run.cpu_s = std::chrono::duration<double>(child.cpu).count();
    if (counters.first_from_host && counters.last_to_host) {
        const gimbal::sim::Micros host = (*counters.first_from_host - spawned) +
                                         counters.host_wait + (exited - *counters.last_to_host);
        run.host_s = std::chrono::duration<double>(host).count();
    }
    run.max_rss_kib = child.max_rss_kib;
    run.images_equal = true;
    for (int board = 1; board <= 3; ++board)
        if (gimbal.Stored(board) != gimbal::sim::ExpectedBoardImage(file, kThreeBoards, board))
            run.images_equal = false;
    if (run.exit_status != 0)
        std::fprintf(stderr, "flash_bench: gimbalctl exited with %d; its output is in %s\n",
                     run.exit_status, log.c_str());
    return run;
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> paces;
    bool prompt_device = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        if (arg == "--prompt-device") {
            prompt_device = true;
            continue;
        }
        if (arg == "--pace" && i + 1 < argc) {
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end == '\0' && value >= 0 && value <= 10'000) {
                paces.push_back(static_cast<int>(value));
                continue;
            }
        }
        std::fprintf(stderr,
                     "usage: flash_bench [--pace MS]... [--prompt-device]\n"
                     "  --pace MS         pace to flash with (default: 150, then 0)\n"
                     "  --prompt-device   the device answers without its modelled answer,\n"
                     "                    response and board gaps (its 60 ms least gap\n"
                     "                    between frames stays): the host's own share\n");
        return 2;
    }
    if (paces.empty()) paces = {150, 0};

    // Sizes that differ and are no whole number of 1056-byte packets but one,
    // 130,805 image bytes in all.
    gimbal::sim::SampleFirmwareOptions sample;
    sample.board_size[0] = 42 * 1056 + 17;
    sample.board_size[1] = 41 * 1056;
    sample.board_size[2] = 40 * 1056 + 900;
    const std::vector<std::uint8_t> file = gimbal::sim::MakeSampleFirmware(kThreeBoards, sample);

    char dir_template[] = "/tmp/flash_bench_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        std::perror("flash_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path firmware =
        dir / ("three" + std::string(gimbal::sim::SampleFirmwareSuffix(kThreeBoards)));
    if (!WriteFile(firmware, file)) {
        std::fprintf(stderr, "flash_bench: cannot write %s\n", firmware.c_str());
        return 1;
    }
    std::printf("firmware: three images, %zu bytes in the file (%.1f KiB)\n", file.size(),
                static_cast<double>(file.size()) / 1024.0);

    std::vector<Run> runs;
    bool all_ok = true;
    for (const int pace : paces) {
        std::printf("flashing with --pace %d ...\n", pace);
        std::fflush(stdout);
        const std::optional<Run> run = FlashOnce(pace, prompt_device, dir, firmware, file);
        if (!run) return 1;
        all_ok = all_ok && run->exit_status == 0 && run->images_equal;
        runs.push_back(*run);
    }

    // With a pace the procedure stops reading for that long once it has
    // written a packet; the packet and the device's next request cross the
    // line meanwhile, so only the rest of each pause adds to the wire time.
    const auto floor_s = [&sample](const Run& r) {
        const double pace_s = r.pace_ms / 1000.0;
        double extra_s = 0;
        for (const std::uint32_t size : sample.board_size)
            for (std::uint32_t left = size; left > 0;) {
                const std::uint32_t packet = std::min(left, kPacketBytes);
                left -= packet;
                const double exchange_s =
                    (packet + kPacketFrameBytes + kRequestFrameBytes) / kWireBytesPerSecond;
                extra_s += std::max(0.0, pace_s - exchange_s);
            }
        return r.wire_s + extra_s;
    };
    // Without the tool's own share the run would take what the device and
    // the line need: the bound a faster host could approach.
    const auto device_bound_s = [](const Run& r) { return r.wall_s - r.host_s; };
    std::printf("\n%4s %4s %8s %8s %7s %8s %7s %7s %8s %7s %6s %7s %6s\n", "pace", "exit", "wall s",
                "wire s", "ratio", "floor s", "/floor", "host s", "/device", "cpu s", "cpu %",
                "rss KiB", "images");
    for (const Run& r : runs)
        std::printf("%4d %4d %8.3f %8.3f %7.4f %8.3f %7.4f %7.3f %8.4f %7.3f %6.3f %7ld %6s\n",
                    r.pace_ms, r.exit_status, r.wall_s, r.wire_s, r.wall_s / r.wire_s, floor_s(r),
                    r.wall_s / floor_s(r), r.host_s, r.wall_s / device_bound_s(r), r.cpu_s,
                    100.0 * r.cpu_s / r.wall_s, r.max_rss_kib, r.images_equal ? "ok" : "differ");
    std::printf(
        "(wire s: all frame bytes both ways / 11520 B/s; floor s: wire s + what each packet's\n"
        " pause outlasts the packet and the next request on the line; host s: the tool's\n"
        " start-up to its first byte, the line idle while the device awaited an answer, and\n"
        " the end after the device's last byte; /device: wall / (wall - host s))\n");

    std::printf("\ntargets:\n");
    for (const Run& r : runs) {
        const double ratio = r.wall_s / r.wire_s;
        if (r.pace_ms == 0) {
            const double device_ratio = r.wall_s / device_bound_s(r);
            std::printf("  --pace 0:   wall/wire %.4f <= %.2f: %s\n", ratio, kRatioTarget,
                        Verdict(ratio <= kRatioTarget));
            std::printf("              wall/device-bound %.4f <= %.2f: %s\n", device_ratio,
                        kRatioTarget, Verdict(device_ratio <= kRatioTarget));
            if (!prompt_device)
                std::printf(
                    "              (the device's own answer, response and board gaps\n"
                    "              are idle line time the wire bound leaves out: see\n"
                    "              the device bound and --prompt-device)\n");
        } else {
            std::printf("  --pace %d: wall/(wire + pauses) %.4f, no slower than its own pacing\n",
                        r.pace_ms, r.wall_s / floor_s(r));
        }
        std::printf("  --pace %d: cpu %.3f%% of wall <= 1%%: %s; peak rss %ld KiB <= %ld: %s\n",
                    r.pace_ms, 100.0 * r.cpu_s / r.wall_s,
                    Verdict(r.cpu_s <= kCpuShareTarget * r.wall_s), r.max_rss_kib, kRssTargetKiB,
                    Verdict(r.max_rss_kib <= kRssTargetKiB));
    }

    std::error_code ignored;
    if (all_ok) std::filesystem::remove_all(dir, ignored);
    return all_ok ? 0 : 1;
}
