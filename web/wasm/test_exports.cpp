// For the Node tests and the browser tests' harness only: synthetic firmware
// files and a simulated gimbal on the tests' virtual clock, reached from
// JavaScript. Not part of the page's module.
#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "core/calibration/commands.h"
#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "web/wasm/calibration_json.h"

namespace {

std::vector<std::uint8_t> g_file;
int g_kind = 0;
std::uint8_t g_versions[4] = {1, 5, 2, 10};
std::vector<std::uint8_t> g_expected;
std::unique_ptr<gimbal::sim::GimbalDevice> g_device;
std::vector<std::uint8_t> g_output;  // the device's bytes not yet taken
std::vector<std::uint8_t> g_taken;
std::string g_rows;
// Where the harness puts the host's bytes for the device; one buffer, reused.
std::array<std::uint8_t, 4096> g_input{};

}  // namespace

extern "C" {

// The core's calibration command table row by row, in its own order, to hold
// the page's list against.
EMSCRIPTEN_KEEPALIVE const char* test_calibration_rows() {
    nlohmann::json rows = nlohmann::json::array();
    for (const gimbal::CalibrationCommand& command : gimbal::CalibrationCommands())
        rows.push_back({{"command", command.name},
                        {"string", static_cast<int>(command.label)},
                        {"group", gimbal::web::GroupName(command.group)}});
    g_rows = rows.dump();
    return g_rows.c_str();
}

// The versions (thousandths: 1005 is 1.005) the next samples carry, so
// files for several hardware versions can be made.
EMSCRIPTEN_KEEPALIVE void sample_set_versions(int hardware, int firmware) {
    g_versions[0] = static_cast<std::uint8_t>(hardware / 1000);
    g_versions[1] = static_cast<std::uint8_t>(hardware % 1000);
    g_versions[2] = static_cast<std::uint8_t>(firmware / 1000);
    g_versions[3] = static_cast<std::uint8_t>(firmware % 1000);
}

// A sample file of `kind`; the sizes are the single image's and ID1..ID3's
// (0 keeps the default). Returns its length; the bytes at sample_bytes().
EMSCRIPTEN_KEEPALIVE int sample_make(int kind, int image_size, int id1, int id2, int id3,
                                     int seed) {
    gimbal::sim::SampleFirmwareOptions options;
    if (image_size > 0) options.image_size = static_cast<std::uint32_t>(image_size);
    const int sizes[3] = {id1, id2, id3};
    for (int i = 0; i < 3; ++i)
        if (sizes[i] > 0) options.board_size[i] = static_cast<std::uint32_t>(sizes[i]);
    options.seed = static_cast<std::uint32_t>(seed);
    std::copy(std::begin(g_versions), std::end(g_versions), std::begin(options.version));
    g_file = gimbal::sim::MakeSampleFirmware(kind, options);
    g_kind = kind;
    return static_cast<int>(g_file.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* sample_bytes() {
    return g_file.data();
}

// The image board 1..3 must hold after the last sample was flashed; its
// length, the bytes at sample_expected_bytes().
EMSCRIPTEN_KEEPALIVE int sample_expected(int board) {
    g_expected = gimbal::sim::ExpectedBoardImage(g_file, g_kind, board);
    return static_cast<int>(g_expected.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* sample_expected_bytes() {
    return g_expected.data();
}

// A new simulated gimbal with its default readings and pace.
EMSCRIPTEN_KEEPALIVE void device_new() {
    g_device = std::make_unique<gimbal::sim::GimbalDevice>();
    g_output.clear();
    g_device->SetSink([](std::span<const std::uint8_t> bytes) {
        g_output.insert(g_output.end(), bytes.begin(), bytes.end());
    });
}

EMSCRIPTEN_KEEPALIVE void device_set_acc(int x, int y, int z) {
    auto& acc = g_device->calibration().readings.acc;
    acc[0] = static_cast<std::int16_t>(x);
    acc[1] = static_cast<std::int16_t>(y);
    acc[2] = static_cast<std::int16_t>(z);
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* device_input_buffer() {
    return g_input.data();
}

// The host's `count` bytes at device_input_buffer() reach the device.
EMSCRIPTEN_KEEPALIVE void device_receive(int count, double now_us) {
    const auto n = std::min(static_cast<std::size_t>(count), g_input.size());
    g_device->Receive(std::span<const std::uint8_t>(g_input.data(), n),
                      gimbal::sim::Micros(static_cast<long long>(now_us)));
}

EMSCRIPTEN_KEEPALIVE void device_advance(double now_us) {
    g_device->Advance(gimbal::sim::Micros(static_cast<long long>(now_us)));
}

// When the device wants to act next, in microseconds; infinity for never.
EMSCRIPTEN_KEEPALIVE double device_next_wakeup() {
    const auto wake = g_device->NextWakeup();
    if (wake == gimbal::sim::Micros::max()) return std::numeric_limits<double>::infinity();
    return static_cast<double>(wake.count());
}

// What the device sent since the last call: its length, the bytes at
// device_taken_bytes().
EMSCRIPTEN_KEEPALIVE int device_take() {
    g_taken.swap(g_output);
    g_output.clear();
    return static_cast<int>(g_taken.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* device_taken_bytes() {
    return g_taken.data();
}

EMSCRIPTEN_KEEPALIVE int device_stored(int board) {
    return static_cast<int>(g_device->StoredImage(board).size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* device_stored_bytes(int board) {
    return g_device->StoredImage(board).data();
}

}  // extern "C"
