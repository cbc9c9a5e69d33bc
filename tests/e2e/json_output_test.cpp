// `info --json` and `calibrate --json`: one document that parses and holds
// the same facts as the text the command prints without it.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using gimbal::testing::Gimbalctl;
using gimbal::testing::Lines;
using gimbal::testing::ProcessRun;
using gimbal::testing::SampleFile;
using gimbal::testing::TempDir;
using nlohmann::json;

// For input that succeeds, gimbalctl runs twice, once plain and once with --json, and the plain
// lines are rebuilt from the parsed document, so a value that differs between the two forms fails.
// The info test looks up most rebuilt lines with Has, which wants a whole line and not a part of
// one. The calibrate test compares the entire output, so an extra or missing line fails there too.
// Successful runs have their exit status asserted before parsing, because json::parse throws on
// text that is no JSON.
bool Has(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text))
        if (l == line) return true;
    return false;
}

TEST(JsonOutput, InfoHoldsWhatTheTextSays) {
    TempDir dir;
    for (const int kind : {2, 3, 0x11, 0x12, 0x13}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string file = SampleFile(dir, kind);
        const ProcessRun text = Gimbalctl(dir, {"info", file});
        const ProcessRun doc = Gimbalctl(dir, {"info", "--json", file});
        ASSERT_EQ(text.status, 0);
        ASSERT_EQ(doc.status, 0) << doc.err;
        const json info = json::parse(doc.out);
        EXPECT_EQ(info["legal"], true);
        EXPECT_TRUE(Has(text.out, "kind:       " + info["kind_text"].get<std::string>()));
        EXPECT_TRUE(Has(text.out, "versions:   hardware " + info["hardware"].get<std::string>() +
                                      ", firmware " + info["firmware"].get<std::string>()));
        EXPECT_TRUE(Has(text.out, "brand:      " + info["brand"].get<std::string>()));
        // The get<int> also checks the type: a size written as a JSON string would throw here
        // instead of matching.
        EXPECT_TRUE(Has(text.out,
                        "image area: " + std::to_string(info["image_area"].get<int>()) + " bytes"));
        EXPECT_TRUE(
            Has(text.out, "packets:    " + std::to_string(info["plan"]["packets"].get<int>()) +
                              " in all, progress 0 to " +
                              std::to_string(info["plan"]["progress_upper"].get<int>())));
        for (const json& image : info["images"]) {
            const int packets = image["packets"];
            std::string plan = std::to_string(image["size"].get<int>()) + " bytes, " +
                               std::to_string(packets) + (packets == 1 ? " packet" : " packets");
            // A last packet of 1056 leaves nothing to tell apart, and an image without packets has
            // no last one, so the text then ends at the packet count. With packets 3, full_packets
            // 2 and last_packet 500, the plan gains " (2 of 1056 and one of 500)".
            if (image["last_packet"] != 1056 && packets > 0)
                plan += " (" + std::to_string(image["full_packets"].get<int>()) +
                        " of 1056 and one of " + std::to_string(image["last_packet"].get<int>()) +
                        ")";
            // This image's line is searched for as a substring, so text after the destination does
            // not matter; the other boards' lines must match whole, offset included.
            if (image["board"] == "all") {
                EXPECT_NE(
                    text.out.find("image:      " + plan + ", to " + image["to"].get<std::string>()),
                    std::string::npos)
                    << plan;
            } else {
                EXPECT_TRUE(Has(text.out, image["board"].get<std::string>() + ":        " + plan +
                                              " from offset " +
                                              std::to_string(image["offset"].get<int>())))
                    << plan << "\n"
                    << text.out;
            }
        }
    }
    // A refused file still yields a document on standard output, so a script can parse the reason
    // as well as read exit status 3.
    const ProcessRun bad = Gimbalctl(dir, {"info", "--json", dir.Write("x.tuvo", {1, 2, 3})});
    EXPECT_EQ(bad.status, 3);
    const json error = json::parse(bad.out);
    EXPECT_EQ(error["legal"], false);
    EXPECT_EQ(error["error"], "Error : Illegal file！Please check again!");
}

TEST(JsonOutput, CalibrateHoldsTheStatusAndTheReadingsWithTheirVerdicts) {
    TempDir dir;
    for (const char* command :
         {"init-gyro", "read-acc", "read-version", "joystick-up", "save-all"}) {
        SCOPED_TRACE(command);
        const ProcessRun text = Gimbalctl(dir, {"calibrate", "--port", "sim", command});
        // This is a second run, so the comparison below needs the simulated gimbal to give the
        // same readings both times.
        const ProcessRun doc = Gimbalctl(dir, {"calibrate", "--port", "sim", "--json", command});
        ASSERT_EQ(text.status, 0) << text.err;
        ASSERT_EQ(doc.status, 0) << doc.err;
        const json reply = json::parse(doc.out);
        EXPECT_EQ(reply["command"], command);
        EXPECT_EQ(reply["replied"], true);
        // The text, rebuilt from the document.
        std::string rebuilt = reply["status"].get<std::string>() + "\n";
        // A command without readings adds nothing here, and the status line alone must equal the
        // output.
        for (const json& reading : reply["readings"])
            rebuilt += reading["name"].get<std::string>() + " " +
                       std::to_string(reading["value"].get<int>()) + " " +
                       reading["verdict"].get<std::string>() + "\n";
        EXPECT_EQ(rebuilt, text.out);
    }
}

}  // namespace
