// Versions are written, parsed and counted in one module: the file's bytes,
// the gimbal's reply and a catalogue's text must land on the same thousandths
// and the same text, or a release check compares unequal versions as equal.
#include "core/firmware/version_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(VersionText, BytesRepliesAndTextAgree) {
    struct Case {
        int whole, thousandths;
        int counted;
        const char* text;
    };
    const Case cases[] = {
        {1, 5, 1005, "1.005"},         {2, 255 - 256, 1999, "1.999"}, {0, 0, 0, "0.000"},
        {-1, 5, -995, "-0.995"},       {-1, 0, -1000, "-1.000"},      {0, -5, -5, "-0.005"},
        {127, 127, 127127, "127.127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double reply = c.whole + c.thousandths / 1000.0;
        EXPECT_EQ(gimbal::VersionFromBytes(c.whole, c.thousandths), c.counted);
        EXPECT_EQ(gimbal::VersionFromReply(reply), c.counted);
        EXPECT_EQ(gimbal::VersionText(reply), c.text);
        EXPECT_EQ(gimbal::VersionText(c.counted), c.text);
        EXPECT_EQ(gimbal::ParseVersionText(c.text), c.counted);
    }
}

TEST(VersionText, ParseTakesOnlyThreeDecimals) {
    for (const char* text : {"", "1", "1.", ".005", "1.05", "1.0050", "1,005", "a.005", "1.00x",
                             "--1.005", "+1.005", "1234567.000"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gimbal::ParseVersionText(text), std::nullopt);
    }
    EXPECT_EQ(gimbal::ParseVersionText("123456.999"), 123456999);
}

}  // namespace
