// A "device gone" code from one call must not end a session on its own: only
// a code that every following look repeats means the device went away.
#include "core/serial/gone_rule.h"

#include <string>

#include <gtest/gtest.h>

namespace gimbal {
namespace {

TEST(GoneRule, OnlyACodeThatEveryLookRepeatsIsALostDevice) {
    struct Case {
        const char* name;
        std::string looks;  // each look: 'g' still gone, 'o' the device answers
        bool closing_at_second_pause;
        bool gone;
        int looks_made;
    };
    const Case kCases[] = {
        {"a one-off failure in passing", "ooo", false, false, 1},
        {"gone twice, then it answers", "ggo", false, false, 3},
        {"unplugged: every look fails", "ggg", false, true, 3},
        {"the port closes meanwhile", "ggg", true, false, 1},
    };
    for (const Case& c : kCases) {
        int pauses = 0;
        int looks = 0;
        const bool gone =
            ConfirmedGone([&] { return !(c.closing_at_second_pause && ++pauses == 2); },
                          [&] { return c.looks[static_cast<std::size_t>(looks++)] == 'g'; });
        EXPECT_EQ(gone, c.gone) << c.name;
        EXPECT_EQ(looks, c.looks_made) << c.name;
    }
}

}  // namespace
}  // namespace gimbal
