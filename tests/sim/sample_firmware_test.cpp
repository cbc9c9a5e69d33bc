// The sample files load as the kind they were made for, with the plan the
// images need, and the expected board images are the file's own bytes.
#include "sim/sample_firmware.h"

#include <gtest/gtest.h>

#include "core/firmware/firmware_loader.h"

namespace gimbal {
namespace {

// Round trip for each kind: a file is built from known options, InspectFirmware reads it back, and
// the summary must repeat those options. Kinds 2 and 3 carry a single image; the others carry
// three, each found through its board offset.
TEST(SampleFirmware, EveryKindLoadsAsItself) {
    for (int kind : {2, 3, 0x11, 0x12, 0x13}) {
        SCOPED_TRACE(kind);
        sim::SampleFirmwareOptions options;
        options.brand = kind == 2 ? "kolpa" : "zevra";
        const auto file = sim::MakeSampleFirmware(kind, options);
        const std::string name = "sample" + std::string(sim::SampleFirmwareSuffix(kind));
        const FirmwareSummary s = InspectFirmware(name, file);
        EXPECT_EQ(s.kind, kind);
        EXPECT_TRUE(s.legal);
        EXPECT_EQ(s.brand, options.brand);
        EXPECT_DOUBLE_EQ(s.hardware_version(), 1.005);
        EXPECT_DOUBLE_EQ(s.firmware_version(), 2.010);
        if (kind == 2 || kind == 3) {
            EXPECT_EQ(s.single.count(), 6u);
            EXPECT_EQ(sim::ExpectedBoardImage(file, kind, 1).size(), options.image_size);
        } else {
            for (int board = 0; board < 3; ++board) {
                EXPECT_EQ(s.board[board].size, options.board_size[board]);
                // A 0x11 file is looked up as 0x13. Boards count from 1 here but from 0 in the
                // summary, so board 1 pairs with board_offset[0].
                const auto expected =
                    sim::ExpectedBoardImage(file, kind == 0x11 ? 0x13 : kind, board + 1);
                // Must stop the test on a mismatch: std::equal walks only the expected bytes, so
                // an empty image would match anything.
                ASSERT_EQ(expected.size(), options.board_size[board]);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                                       file.begin() + s.board_offset[board]));
            }
        }
    }
    // The three images differ, so a mix-up of boards shows.
    const auto file = sim::MakeSampleFirmware(0x13);
    EXPECT_NE(sim::ExpectedBoardImage(file, 0x13, 1), sim::ExpectedBoardImage(file, 0x13, 3));
    EXPECT_TRUE(sim::MakeSampleFirmware(0x14).empty());
}

TEST(SampleFirmware, KindNames) {
    EXPECT_EQ(sim::ParseSampleKind("3"), 3);
    EXPECT_EQ(sim::ParseSampleKind("2"), 2);
    EXPECT_EQ(sim::ParseSampleKind("0x11"), 0x11);
    // Bare two-digit names read as hex: "13" gives 0x13, not thirteen.
    EXPECT_EQ(sim::ParseSampleKind("13"), 0x13);
    // The whole text must match: "0x113" is refused although it starts with "0x11".
    for (const char* bad : {"", "0x", "4", "0x14", "x13", "0x113", "1 3"})
        EXPECT_EQ(sim::ParseSampleKind(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace gimbal
