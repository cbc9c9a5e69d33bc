// The device model against the core on the virtual clock: every firmware
// kind flashed end to end, the images each board stored compared with the
// file, and each of the device's faults seen the way the host sees it.
#include "sim/gimbal_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/res/string_table.h"
#include "sim/sample_firmware.h"
#include "tests/support/device_bench.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using sim::GimbalDevice;
using sim::Micros;
using testing::SessionBench;
using Bytes = std::vector<std::uint8_t>;
using S = StringId;

constexpr int kStateFailed = 9;
constexpr int kStateComplete = 10;

// ctest runs each test in its own process, in parallel: every process writes
// its files into a directory of its own.
std::string WriteTempFile(const std::string& name, const Bytes& bytes) {
    static const testing::TempDir directory;
    const auto path = directory.path() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Sits between the host's port and the device and spoils chosen frames:
// frames are counted from 1 in each direction.
class FaultyLine : public sim::DeviceEndpoint {
  public:
    explicit FaultyLine(GimbalDevice& device) : device_(device) {}

    void SetSink(Sink sink) override {
        device_.SetSink([this, sink = std::move(sink)](std::span<const std::uint8_t> bytes) {
            ++to_host;
            if (drop_to_host.count(to_host)) return;
            Bytes copy(bytes.begin(), bytes.end());
            if (corrupt_to_host.count(to_host)) copy[copy.size() / 2] ^= 0x10;
            sink(copy);
        });
    }
    void Receive(std::span<const std::uint8_t> bytes, Micros now) override {
        ++to_device;
        if (drop_to_device.count(to_device)) return;
        Bytes copy(bytes.begin(), bytes.end());
        if (corrupt_to_device.count(to_device)) copy[copy.size() / 2] ^= 0x01;
        device_.Receive(copy, now);
    }
    void Advance(Micros now) override { device_.Advance(now); }
    Micros NextWakeup() const override { return device_.NextWakeup(); }

    std::set<int> drop_to_host, corrupt_to_host, drop_to_device, corrupt_to_device;
    int to_host = 0;
    int to_device = 0;

  private:
    GimbalDevice& device_;
};

// A bench with the device attached (through a FaultyLine) and a sample file
// of `kind` opened.
struct Flash {
    explicit Flash(int file_kind, sim::DeviceConfig config = {},
                   sim::SampleFirmwareOptions options = {})
        : kind(file_kind),
          device(config),
          line(device),
          file(sim::MakeSampleFirmware(file_kind, options)) {
        bench.session.AddListener(&listener);
        bench.Attach(line);
        char name[32];
        std::snprintf(name, sizeof name, "sample_%x", kind);
        Open(WriteTempFile(name + std::string(sim::SampleFirmwareSuffix(kind)), file));
    }
    void Open(std::string file_path) {
        path = std::move(file_path);
        bench.session.LoadFirmware(path);
    }
    // Download, then run until the upgrade stops.
    bool Run() {
        bench.session.Download(path);
        return bench.RunUntil([&] { return !bench.session.upgrade().running(); },
                              std::chrono::duration_cast<Micros>(10min));
    }
    // The log entries after the last "Start download" line.
    std::vector<std::string> Log() const {
        const auto& entries = listener.log;
        auto it = std::find(entries.rbegin(), entries.rend(),
                            LoadString(StringId::download_started, Language::English));
        if (it == entries.rend()) return {};
        return {it.base(), entries.end()};
    }
    std::vector<std::string> Texts(std::initializer_list<StringId> ids) const {
        std::vector<std::string> out;
        for (const StringId id : ids) out.emplace_back(LoadString(id, Language::English));
        return out;
    }
    Bytes Stored(int board) const {
        const auto image = device.StoredImage(board);
        return {image.begin(), image.end()};
    }
    int state() { return static_cast<int>(bench.session.upgrade().state()); }

    int kind;
    testing::RecordingListener listener;
    SessionBench bench;
    std::string path;
    GimbalDevice device;
    FaultyLine line;
    Bytes file;
};

void ExpectImagesMatchFile(const Flash& f) {
    for (int board = 1; board <= 3; ++board)
        EXPECT_EQ(f.Stored(board), sim::ExpectedBoardImage(f.file, f.kind, board))
            << "board " << board;
}

TEST(GimbalDevice, EveryKindFlashesItsBoardsInOrder) {
    struct Case {
        int kind;
        std::initializer_list<StringId> lines;  // board lines, then the completion
        Bytes start_tail;                       // packet counts at the end of the start command
    };
    // Single image: 5 full packets and a short one. Images: ID1 3, ID2 1, ID3 4 packets.
    const Case kCases[] = {
        {3, {S::id3_upgraded, S::id2_upgraded, S::id1_upgraded, S::upgrade_complete}, {6}},
        {2, {S::id2_upgraded, S::id1_upgraded, S::upgrade_complete}, {6}},
        {0x11, {S::id3_upgraded, S::upgrade_complete}, {3, 1, 4}},
        {0x12, {S::id3_upgraded, S::id2_upgraded, S::id1_upgraded, S::upgrade_complete}, {3, 1, 4}},
        {0x13, {S::id3_upgraded, S::id2_upgraded, S::id1_upgraded, S::upgrade_complete}, {3, 1, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "kind 0x" << std::hex << c.kind);
        Flash f(c.kind);
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), kStateComplete);
        EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::done);
        ExpectImagesMatchFile(f);

        auto log = f.Log();
        ASSERT_GE(log.size(), 1u);
        log.pop_back();  // the time stamp
        EXPECT_EQ(log, f.Texts(c.lines));

        const Bytes& start = f.device.LastStartPayload();
        ASSERT_EQ(start.size(), 7 + c.start_tail.size());
        EXPECT_EQ(start[0], 0x00);
        EXPECT_EQ(start[1], 0xE0);
        EXPECT_EQ(start[2], c.kind);
        const std::size_t trailer = f.file.size() - (c.kind < 0x10 ? 16 : 32);
        EXPECT_EQ(Bytes(start.begin() + 3, start.begin() + 7),
                  Bytes(f.file.begin() + static_cast<std::ptrdiff_t>(trailer + 12),
                        f.file.begin() + static_cast<std::ptrdiff_t>(trailer + 16)));
        EXPECT_EQ(Bytes(start.begin() + 7, start.end()), c.start_tail);
        EXPECT_EQ(f.device.rerequests(), 0);
    }
}

TEST(GimbalDevice, EmptyAndWholePacketImagesEndWithTheEndPacket) {
    struct Case {
        int kind;
        std::uint32_t sizes[3];  // the single image's, or ID1, ID2, ID3
        int requests;            // data packets and end packets
    };
    // An empty single image cannot be tried: its count stays 1 from board to
    // board, so the host's progress steps never see the relayed boards.
    const Case kCases[] = {
        {3, {1056}, 2},
        {3, {2113}, 4},
        {0x13, {2 * 1056, 0, 5}, 3 + 1 + 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sizes[0]);
        sim::SampleFirmwareOptions options;
        options.image_size = c.sizes[0];
        std::copy(std::begin(c.sizes), std::end(c.sizes), options.board_size);
        Flash f(c.kind, {}, options);
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), kStateComplete);
        ExpectImagesMatchFile(f);
        EXPECT_EQ(f.device.requests(), c.requests);
    }
}

TEST(GimbalDevice, DamagedOrLostPacketsAreAskedForAgain) {
    // Host frames: 1 start command, then the answers to requests (2 = packet 0).
    // Device frames: 1 acceptance, then requests (2 = packet 0).
    struct Case {
        const char* what;
        int kind;
        std::set<int> FaultyLine::*set;
        std::set<int> frames;
    };
    const Case kCases[] = {
        {"corrupted data packet", 3, &FaultyLine::corrupt_to_device, {3}},
        {"two corrupted answers in a row", 0x13, &FaultyLine::corrupt_to_device, {3, 4}},
        {"lost data packet", 2, &FaultyLine::drop_to_device, {2}},
        {"corrupted request", 0x12, &FaultyLine::corrupt_to_host, {4}},
        {"lost request", 3, &FaultyLine::drop_to_host, {3}},
        // Packet 0..5 then the end packet: the host leaves the transfer state
        // with its end packet and never answers board 3 again.
        {"lost end packet of a single image", 3, &FaultyLine::drop_to_device, {8}},
        {"corrupted end packet of a board image", 0x13, &FaultyLine::corrupt_to_device, {6}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Flash f(c.kind);
        f.line.*c.set = c.frames;
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), kStateComplete);
        ExpectImagesMatchFile(f);
        EXPECT_GE(f.device.rerequests(), 1);
    }
}

TEST(GimbalDevice, LostLastRelayReportIsSaidAgain) {
    Flash f(3);
    // Acceptance, 7 requests, then ID2's reports 0..6 and its repeat.
    f.line.drop_to_host = {1 + 7 + 7};
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.state(), kStateComplete);
    ExpectImagesMatchFile(f);
}

TEST(GimbalDevice, RefusalAndIgnoredAnswer) {
    for (const std::uint8_t reply : {std::uint8_t{1}, std::uint8_t{2}}) {
        sim::DeviceConfig config;
        config.start_reply = reply;
        Flash f(3, config);
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), kStateFailed);
        EXPECT_EQ(f.Log(), f.Texts({S::connection_timeout}));
        EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::refused);
        EXPECT_EQ(f.device.requests(), 0);
    }
    // An answer the host ignores: the handshake goes on until its watchdog.
    sim::DeviceConfig config;
    config.start_reply = 0x07;
    Flash f(3, config);
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.state(), 1);
    EXPECT_EQ(f.Log(), f.Texts({S::connection_timeout}));
    EXPECT_EQ(f.device.start_commands(), 84);  // every fifth of 420 ticks
    EXPECT_EQ(f.bench.timers.now, Micros(421 * 50'000));
}

TEST(GimbalDevice, SilentDeviceTimesOutAfterFiveSeconds) {
    sim::DeviceConfig config;
    config.silent = true;
    Flash f(0x13, config);
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.state(), kStateFailed);
    EXPECT_EQ(f.Log(), f.Texts({S::connection_timeout}));
    EXPECT_EQ(f.bench.timers.now, Micros(5'000'000));
    EXPECT_EQ(f.device.start_commands(), 20);
    EXPECT_EQ(f.line.to_host, 0);
}

TEST(GimbalDevice, EraseFailureOfEachBoardStopsTheUpgrade) {
    struct Case {
        int kind;
        int board;
        std::initializer_list<StringId> lines;
    };
    const Case kCases[] = {
        {0x13, 3, {S::id3_erase_failed}},
        {0x13, 2, {S::id3_upgraded, S::id2_erase_failed}},
        {0x13, 1, {S::id3_upgraded, S::id2_upgraded, S::id1_erase_failed}},
        {3, 1, {S::id3_upgraded, S::id2_upgraded, S::id1_erase_failed}},
        {2, 2, {S::id2_erase_failed}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " board " << c.board);
        sim::DeviceConfig config;
        config.erase_fail_board = c.board;
        Flash f(c.kind, config);
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), kStateFailed);
        EXPECT_EQ(f.Log(), f.Texts(c.lines));
        EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::erase_failed);
        EXPECT_TRUE(f.Stored(c.board).empty());
    }
}

TEST(GimbalDevice, StallEndsByTheHostsWatchdog) {
    struct Case {
        int kind;
        int step;
        int state;  // where the host's watchdog finds the upgrade
        std::initializer_list<StringId> lines;
    };
    const Case kCases[] = {{3, 0, 2, {S::connection_timeout}},
                           {3, 1, 3, {S::id3_upgraded, S::connection_timeout}},
                           {0x13, 2, 2, {S::id3_upgraded, S::id2_upgraded, S::connection_timeout}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " step " << c.step);
        sim::DeviceConfig config;
        config.stall_before_step = c.step;
        Flash f(c.kind, config);
        ASSERT_TRUE(f.Run());
        EXPECT_EQ(f.state(), c.state);
        EXPECT_EQ(f.Log(), f.Texts(c.lines));
        EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::stalled);
        // The port stays open only after a watchdog stop in the transfer state.
        EXPECT_EQ(f.bench.session.link().is_open(), c.state == 2);
    }
}

TEST(GimbalDevice, GivesUpAfterItsRetries) {
    sim::DeviceConfig config;
    config.max_retries = 2;
    Flash f(0x13, config);
    f.line.drop_to_device = {2, 3, 4};  // packet 0 of ID3, asked three times
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.device.phase(), GimbalDevice::Phase::gave_up);
    EXPECT_EQ(f.device.requests(), 3);
    EXPECT_EQ(f.state(), 2);
    EXPECT_EQ(f.Log(), f.Texts({S::connection_timeout}));
}

TEST(GimbalDevice, NewStartCommandBeginsAFreshSession) {
    Flash f(0x13);
    ASSERT_TRUE(f.Run());
    ASSERT_EQ(f.state(), kStateComplete);
    // The same device takes a second, different file from the start.
    sim::SampleFirmwareOptions options;
    options.seed = 7;
    options.board_size[0] = 100;
    f.file = sim::MakeSampleFirmware(0x13, options);
    f.Open(WriteTempFile("second.bin", f.file));
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.state(), kStateComplete);
    ExpectImagesMatchFile(f);
}

TEST(GimbalDevice, FramesComeAtLeastAHostTickApart) {
    sim::DeviceConfig config;
    GimbalDevice device(config);
    std::vector<Micros> sent;
    Micros now{0};
    device.SetSink([&](std::span<const std::uint8_t>) { sent.push_back(now); });
    // Calibration commands in a burst: their answers still leave one by one.
    const Bytes read_version = {0xAA, 0x55, 0x06, 0x00, 0x03, 0x34, 0x3D, 0xFF};
    for (int i = 0; i < 3; ++i) device.Receive(read_version, now);
    while (device.NextWakeup() != Micros::max()) {
        now = device.NextWakeup();
        device.Advance(now);
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], config.answer_delay);
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(sent[i] - sent[i - 1], config.min_frame_gap);
}

}  // namespace
}  // namespace gimbal
