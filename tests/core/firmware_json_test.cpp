// The two published descriptions of a firmware file (gimbalctl info --json
// and the web page's load result) are written by one function and may differ
// only where their contracts do.
#include "core/firmware/firmware_json.h"

#include <string>

#include <gtest/gtest.h>

#include "sim/sample_firmware.h"

namespace gimbal {
namespace {

using Json = nlohmann::ordered_json;

Json Describe(int kind, FirmwareJsonShape shape) {
    const std::vector<std::uint8_t> bytes = sim::MakeSampleFirmware(kind);
    const std::string name = "f" + std::string(sim::SampleFirmwareSuffix(kind));
    Json doc;
    AppendFirmwareJson(doc, InspectFirmware(name, bytes), shape);
    return doc;
}

TEST(FirmwareJson, ShapesDifferOnlyWhereTheirContractsDo) {
    struct Case {
        int kind;
        const char* info_kind_text;
        const char* page_board;  // the first image's board on the page
        Json fetched_by;
    };
    const Case cases[] = {
        {kKindTwoBoards, "2 (one image for ID2 and ID1)", "ID2", Json::array()},
        {kKindThreeBoards, "3 (one image for ID3, ID2 and ID1)", "ID3", Json::array()},
        {kKindImages1, "0x11 (three images, board count 1)", "ID1", {"ID3"}},
        {kKindImages3, "0x13 (three images, board count 3)", "ID1", {"ID3", "ID2", "ID1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info_kind_text);
        Json info = Describe(c.kind, FirmwareJsonShape::info);
        const Json page = Describe(c.kind, FirmwareJsonShape::page);
        EXPECT_EQ(info["kind_text"], c.info_kind_text);
        EXPECT_EQ(page["images"][0]["board"], c.page_board);
        EXPECT_EQ(info["plan"]["fetched_by"], c.fetched_by);
        EXPECT_EQ(page["fetched_by"], c.fetched_by);

        // Undo the three differences: what is left must be the page's document.
        info["kind_text"] = page["kind_text"];
        if (IsSingleImageKind(c.kind)) {
            EXPECT_EQ(info["images"][0]["board"], "all");
            info["images"][0]["board"] = info["images"][0]["to"];
            info["images"][0].erase("to");
        }
        const Json plan = info["plan"];
        info.erase("plan");
        for (const auto& [key, value] : plan.items()) info[key] = value;
        EXPECT_EQ(info.dump(), page.dump());
    }
}

}  // namespace
}  // namespace gimbal
