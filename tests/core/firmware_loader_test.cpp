// The firmware loader, file by file, as a session loads it: how a name and a
// trailer make a kind, what the brand marker admits, the version line, the
// packet plan and the progress range, and the files that must be refused
// without reading outside them.
#include "core/firmware/firmware_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/device_bench.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/recording_listener.h"

namespace gimbal {
namespace {

using testing::Bytes;
using testing::ImagesTrailer;
using testing::SessionBench;
using testing::SingleImageFile;
using testing::SingleTrailer;
using testing::TempDir;
using testing::ThreeImageFile;

constexpr const char* kIllegal = "\nError : Illegal file！Please check again!";
constexpr const char* kTooLarge =
    "\nError：\n        The firmware file is too large to upgrade!Please confirm if the "
    "firmware file is correct!";
constexpr const char* kVersions = "\nHardware Ver.:1.005   \nFirmware Ver.:2.010";

struct LoaderCase {
    const char* label;
    std::string name;
    Bytes bytes;
    LoadOutcome outcome;
    int kind;
    int total_packets = -1;   // checked when loaded
    int progress_upper = -1;  // checked when loaded
};

// The bytes of the last file the session read.
Bytes Image(const DeviceSession& session) {
    if (!session.firmware()) return {};
    const std::span<const std::uint8_t> bytes = session.firmware()->bytes();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes Sized(std::size_t n) {
    return Bytes(n, 0x10);
}
Bytes DropFirst(const Bytes& b) {
    return Bytes(b.begin() + 1, b.end());
}

std::vector<LoaderCase> Cases() {
    const LoadOutcome ok = LoadOutcome::loaded;
    const LoadOutcome bad = LoadOutcome::illegal;
    const SingleTrailer old_tuvo{.selector = 0x00, .tag = 0x00};
    const SingleTrailer two_boards{.tag = 0x12};
    Bytes tuvo_with_images = ThreeImageFile({100, 200, 300});
    return {
        // Name endings and tags of single images. 2112 bytes: two full packets.
        {"tuvo three boards", "a.tuvo", SingleImageFile(2112), ok, 3, 6, 9},
        {"tuvo old tag 00 00", "a.tuvo", SingleImageFile(2112, old_tuvo), ok, 3, 6, 9},
        {"bin old tag 00 00", "a.bin", SingleImageFile(2112, old_tuvo), bad, 0},
        // 2113 bytes: a third packet of one byte.
        {"tuvo two boards", "a.tuvo", SingleImageFile(2113, two_boards), ok, 2, 6, 8},
        {"bin tag 12", "a.bin", SingleImageFile(2113, two_boards), bad, 0},
        {"bin three boards", "a.bin", SingleImageFile(2112), ok, 3, 6, 9},
        {"bin tag 10 selector 00", "a.bin", SingleImageFile(2112, {.selector = 0}), bad, 0},
        {"tuvo unknown tag: marker decides", "a.tuvo",
         SingleImageFile(10, {.selector = 7, .tag = 0x33}), ok, 3, 3, 6},
        {"tuvo with a 32-byte trailer", "a.tuvo", tuvo_with_images, bad, 3},
        {"1tuvo as bin", "a.1tuvo", SingleImageFile(2112, old_tuvo), bad, 0},
        {"2tuvo tag 12", "a.2tuvo", SingleImageFile(2112, two_boards), bad, 0},
        {"3tuvo three boards", "a.3tuvo", SingleImageFile(2112), ok, 3, 6, 9},
        {"upper-case TUVO as bin", "A.TUVO", SingleImageFile(2112, two_boards), bad, 0},
        {"dot tuvo inside the name", "a.tuvo.bin", SingleImageFile(2112, two_boards), bad, 0},
        // Three images: selector = board count.
        {"images count 1", "a.bin", ThreeImageFile({2113, 1056, 0}, {.selector = 1}), ok, 0x11, 4,
         5},
        {"images count 2", "a.3tuvo", ThreeImageFile({2113, 1056, 0}, {.selector = 2}), ok, 0x12, 4,
         5},
        {"images count 3", "a.bin", ThreeImageFile({1, 2, 3}), ok, 0x13, 3, 4},
        {"images count 0", "a.bin", ThreeImageFile({1, 2, 3}, {.selector = 0}), bad, 0},
        {"images count 4", "a.bin", ThreeImageFile({1, 2, 3}, {.selector = 4}), bad, 0},
        // Brand marker: five letters, exact case, anything after them.
        {"kolpa", "a.bin", SingleImageFile(5, {.brand = "kolpa"}), ok, 3, 3, 6},
        {"capital Zevra", "a.tuvo", SingleImageFile(5, {.brand = "Zevra"}), bad, 3},
        {"zevrX", "a.bin", ThreeImageFile({1, 2, 3}, {.brand = "zevrX"}), bad, 0x13},
        // Empty image: no data packets, only the end packet.
        {"empty single image", "a.tuvo", SingleImageFile(0), ok, 3, 0, 3},
        {"empty images", "a.bin", ThreeImageFile({0, 0, 0}), ok, 0x13, 0, 1},
        // Too short for the trailer the kind needs.
        {"empty file", "a.bin", {}, bad, 0},
        {"five bytes tuvo", "a.tuvo", Sized(5), bad, 3},
        {"fifteen bytes tuvo", "a.tuvo", DropFirst(SingleImageFile(0)), bad, 3},
        {"31 bytes with tag 20", "a.bin", DropFirst(ThreeImageFile({0, 0, 0})), bad, 0x13},
        // Sizes that reach past the image area, also through wrap-around.
        {"sizes one past the area", "a.bin",
         ThreeImageFile({10, 10, 10}, {.declared_sizes = {10, 10, 11}}), bad, 0x13},
        {"sizes short of the area", "a.bin",
         ThreeImageFile({10, 10, 10}, {.declared_sizes = {10, 10, 9}}), ok, 0x13, 3, 4},
        {"sizes wrapping 32 bits", "a.bin",
         ThreeImageFile({10, 10, 10}, {.declared_sizes = {0xFFFFFFFFu, 2, 0}}), bad, 0x13},
        // 255 data packets are the most a one-byte index reaches.
        {"255 packets", "a.bin", SingleImageFile(255 * 1056), ok, 3, 765, 768},
        {"256 packets", "a.bin", SingleImageFile(255 * 1056 + 1), LoadOutcome::too_large, 3},
        {"ID2 of 256 packets", "a.bin", ThreeImageFile({1, 255 * 1056 + 1, 1}),
         LoadOutcome::too_large, 0x13},
    };
}

class LoaderTable : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTable, ClassifiesChecksAndPlans) {
    const LoaderCase& c = GetParam();
    TempDir dir;
    SessionBench bench;
    testing::RecordingListener listener;
    bench.session.AddListener(&listener);
    const DeviceSession& session = bench.session;
    // A file loaded before: what a refused file must leave as it was.
    ASSERT_TRUE(
        bench.session.LoadFirmware(dir.Write("before.tuvo", SingleImageFile(7 * 1056))).ok());
    const int total_before = session.total_packets();
    ASSERT_GT(total_before, 0);
    listener.log.clear();
    const std::string path = dir.Write(c.name, c.bytes);
    const FirmwareLoadResult result = bench.session.LoadFirmware(path);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(LoadFirmwareBytes(c.name, c.bytes).outcome, c.outcome) << "the pure loader agrees";
    EXPECT_EQ(session.firmware_kind(), c.kind);
    EXPECT_EQ(Image(session), c.bytes) << "the whole file is kept";
    EXPECT_EQ(session.firmware_path(), path) << "also when refused";
    switch (c.outcome) {
        case LoadOutcome::loaded:
            ASSERT_EQ(listener.log, std::vector<std::string>{kVersions});
            EXPECT_EQ(session.total_packets(), c.total_packets);
            EXPECT_EQ(result.firmware->summary().progress_upper, c.progress_upper);
            break;
        case LoadOutcome::illegal:
            ASSERT_EQ(listener.log, std::vector<std::string>{kIllegal});
            EXPECT_EQ(session.total_packets(), total_before);
            break;
        case LoadOutcome::too_large:
            ASSERT_EQ(listener.log, (std::vector<std::string>{kVersions, kTooLarge}));
            EXPECT_EQ(session.total_packets(), total_before);
            break;
        case LoadOutcome::file_error:
            FAIL() << "not a table case";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LoaderCase>& param_info) {
                             std::string name;
                             for (char ch : std::string(param_info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ------------------------------------------------------------ single cases

class Loader : public ::testing::Test {
  protected:
    Loader() { bench.session.AddListener(&listener); }
    LoadOutcome Load(const std::string& name, const Bytes& bytes) {
        listener.log.clear();
        listener.entries.clear();
        return bench.session.LoadFirmware(dir.Write(name, bytes)).outcome;
    }
    const LoadedFirmware& firmware() { return *bench.session.firmware(); }

    TempDir dir;
    testing::RecordingListener listener;
    SessionBench bench;
};

TEST_F(Loader, VersionBytesAreSignedThousandths) {
    Load("v.bin", SingleImageFile(1, {.version = {0xFF, 0x00, 0x01, 0xF6}}));
    ASSERT_EQ(listener.log.size(), 1u);
    EXPECT_EQ(listener.log[0], "\nHardware Ver.:-1.000   \nFirmware Ver.:0.990");

    Load("v.bin", ThreeImageFile({1, 1, 1}, {.version = {3, 0x81, 0x7F, 0x00}}));
    ASSERT_EQ(listener.entries.size(), 1u);
    EXPECT_EQ(LogEntryText(listener.entries[0], Language::Chinese),
              "\n硬件版本：2.873\n软件版本：127.000");
}

TEST_F(Loader, PacketPlansOfEachLayout) {
    Load("a.tuvo", SingleImageFile(2113, {.tag = 0x12}));
    EXPECT_EQ(firmware().summary().trailer_offset, 2113u);
    ASSERT_NE(firmware().single_plan(), nullptr);
    EXPECT_EQ(firmware().single_plan()->size, 2113u);
    EXPECT_EQ(firmware().single_plan()->full, 2u);
    EXPECT_EQ(firmware().single_plan()->partial, 1u);
    EXPECT_EQ(firmware().board_plan(1), nullptr) << "a single image has no board plans";

    Load("a.bin", ThreeImageFile({2112, 1, 1056 * 3 + 5}));
    EXPECT_EQ(firmware().summary().trailer_offset, 2112u + 1 + 1056 * 3 + 5);
    const std::uint32_t sizes[] = {2112, 1, 1056 * 3 + 5};
    const std::uint32_t full[] = {2, 0, 3};
    const std::uint32_t partial[] = {0, 1, 1};
    const std::uint32_t offsets[] = {0, 2112, 2113};
    for (int board = 1; board <= 3; ++board) {
        SCOPED_TRACE(board);
        const PacketPlan* plan = firmware().board_plan(board);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->size, sizes[board - 1]);
        EXPECT_EQ(plan->full, full[board - 1]);
        EXPECT_EQ(plan->partial, partial[board - 1]);
        EXPECT_EQ(firmware().board_offset(board), offsets[board - 1]);
    }
    EXPECT_EQ(bench.session.total_packets(), 2 + 1 + 4);
    // The previous file's single plan went with its bytes.
    EXPECT_EQ(firmware().single_plan(), nullptr);
}

// A file that cannot be read is said with the system's reason, in no log
// line, and leaves the image read before.
TEST_F(Loader, UnreadableFileKeepsThePreviousImage) {
    const Bytes good = SingleImageFile(100);
    ASSERT_EQ(Load("good.bin", good), LoadOutcome::loaded);

    for (const char* missing : {"gone.tuvo", "gone.bin"}) {
        SCOPED_TRACE(missing);
        listener.log.clear();
        const FirmwareLoadResult result =
            bench.session.LoadFirmware((dir.path() / missing).string());
        EXPECT_EQ(result.outcome, LoadOutcome::file_error);
        EXPECT_NE(result.reason, "") << "the system's reason goes with it";
        EXPECT_TRUE(listener.log.empty());
        EXPECT_EQ(Image(bench.session), good);
    }
    // The kind is what the name alone gave.
    EXPECT_EQ(bench.session.firmware_kind(), 0);

    const FirmwareLoadResult result = bench.session.LoadFirmware(dir.path().string());
    EXPECT_EQ(result.outcome, LoadOutcome::file_error);
    EXPECT_EQ(result.reason, "Is a directory") << "a directory is no file";
    EXPECT_EQ(Image(bench.session), good);
}

// The largest file an upgrade can send is three images of 255 full packets
// and the trailer; a byte more is refused from disk by its size, although the
// images it declares would fit (the pure loader still judges the bytes).
TEST_F(Loader, LargestLegalFileLoadsAndOneByteMoreIsTooLarge) {
    constexpr std::uint32_t kFull = 255 * 1056;
    const Bytes largest = ThreeImageFile({kFull, kFull, kFull});
    ASSERT_EQ(largest.size(), kMaxFirmwareFileSize);
    EXPECT_EQ(Load("largest.bin", largest), LoadOutcome::loaded);
    EXPECT_EQ(Image(bench.session), largest);

    const Bytes slack =
        ThreeImageFile({kFull, kFull, kFull + 1}, {.declared_sizes = {kFull, kFull, kFull}});
    EXPECT_EQ(LoadFirmwareBytes("slack.bin", slack).outcome, LoadOutcome::loaded);
    const std::string path = dir.Write("slack.bin", slack);
    const FirmwareLoadResult read = ReadFirmwareFile(path);
    EXPECT_EQ(read.outcome, LoadOutcome::too_large);
    ASSERT_NE(read.firmware, nullptr);
    EXPECT_TRUE(read.firmware->bytes().empty()) << "judged by its trailer, never read";
    EXPECT_EQ(read.firmware->kind(), 0x13);

    listener.log.clear();
    EXPECT_EQ(bench.session.LoadFirmware(path).outcome, LoadOutcome::too_large);
    EXPECT_EQ(listener.log, (std::vector<std::string>{kVersions, kTooLarge}));
}

// The file dialog and the command line hand over UTF-8; the system's calls must
// get the same name, not its bytes read in a code page.
TEST_F(Loader, FileInAFolderNamedInChineseLoads) {
    // Made through the system's own form of the name, apart from the loader.
    const std::filesystem::path folder = dir.path() / std::u8string(u8"固件");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::filesystem::path file = folder / std::u8string(u8"云台 V3.tuvo");
    const Bytes bytes = SingleImageFile(2112);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const std::u8string name = file.u8string();
    const FirmwareLoadResult result =
        bench.session.LoadFirmware(std::string(name.begin(), name.end()));
    EXPECT_EQ(result.outcome, LoadOutcome::loaded) << result.reason;
    EXPECT_EQ(Image(bench.session), bytes);
    EXPECT_EQ(bench.session.firmware_kind(), 3);
}

// Every byte string under every name the dialog offers either loads within
// its bounds or is refused; the summary never points outside the bytes.
TEST(InspectFirmware, NeverDescribesBytesOutsideTheFile) {
    const char* names[] = {"x.tuvo", "x.bin", "x.1tuvo"};
    for (std::size_t length = 0; length <= 40; ++length) {
        for (int tag : {0x00, 0x10, 0x12, 0x20}) {
            for (int selector : {0x00, 0x01, 0x03, 0xFF}) {
                Bytes bytes(length, 0);
                if (length >= 6) {
                    bytes[length - 6] = static_cast<std::uint8_t>(selector);
                    bytes[length - 5] = static_cast<std::uint8_t>(tag);
                }
                // A marker wherever a trailer might start.
                for (std::size_t at : {length - std::min<std::size_t>(length, 16),
                                       length - std::min<std::size_t>(length, 32)})
                    for (std::size_t i = 0; i < 5 && at + i < length; ++i)
                        bytes[at + i] = static_cast<std::uint8_t>("zevra"[i]);
                for (const char* name : names) {
                    const FirmwareSummary s = InspectFirmware(name, bytes);
                    if (!s.legal) continue;
                    const std::size_t trailer = IsSingleImageKind(s.kind) ? 16 : 32;
                    ASSERT_GE(length, trailer) << name << " " << length;
                    ASSERT_EQ(s.trailer_offset, length - trailer);
                    for (int b = 0; b < 3 && IsThreeImageKind(s.kind); ++b)
                        ASSERT_LE(std::uint64_t{s.board_offset[b]} + s.board[b].size,
                                  s.trailer_offset);
                }
            }
        }
    }
}

}  // namespace
}  // namespace gimbal
