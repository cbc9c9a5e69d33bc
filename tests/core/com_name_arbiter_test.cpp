// Open Serial and the COM Name Arbiter: ports numbered 500 and up have the
// system's record of used COM numbers wiped after they open; without the
// rights for it the user is told to run as administrator, and the port
// stays open.
#include <gtest/gtest.h>

#include "core/res/string_table.h"
#include "tests/support/presenter_bench.h"

namespace gimbal::testing {
namespace {

TEST(ComNameArbiter, ResetFollowsTheOpenOfHighPortsOnly) {
    struct Case {
        const char* port;
        ArbiterReset answer;
        int resets;
        bool warned;
    } const cases[] = {
        {"COM499", ArbiterReset::key_not_opened, 0, false},
        {"COM500", ArbiterReset::deleted, 1, false},
        {"COM520", ArbiterReset::key_not_opened, 1, true},
        {"COM520", ArbiterReset::delete_failed, 1, false},  // only a closed key is reported
        {"/dev/ttyUSB0", ArbiterReset::key_not_opened, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        PresenterBench bench;
        bench.ports.names = {c.port};
        bench.ports.arbiter = c.answer;
        bench.core->InitMainWindow();
        bench.core->OnBnClickedOpenSerial();

        EXPECT_TRUE(bench.core->device().link().is_open());
        EXPECT_EQ(bench.ports.arbiter_resets, c.resets);
        ASSERT_EQ(bench.view.boxes.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(bench.view.boxes[0].text, fixed_text::kRunAsAdministrator);
            EXPECT_EQ(bench.view.boxes[0].caption, fixed_text::kWarningCaption);
        }
    }
}

TEST(ComNameArbiter, FailedOpenAndCloseLeaveTheRecordAlone) {
    PresenterBench bench;
    bench.ports.names = {"COM600"};
    bench.port().refuse = {"COM600"};
    bench.core->InitMainWindow();
    bench.core->OnBnClickedOpenSerial();  // fails
    EXPECT_FALSE(bench.core->device().link().is_open());
    bench.port().refuse.clear();
    bench.core->OnBnClickedOpenSerial();  // opens
    bench.core->OnBnClickedOpenSerial();  // closes
    EXPECT_FALSE(bench.core->device().link().is_open());
    EXPECT_EQ(bench.ports.arbiter_resets, 1);
}

}  // namespace
}  // namespace gimbal::testing
