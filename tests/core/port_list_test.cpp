// The port list follows the system while no port is open: a port that
// appears (a gimbal plugged in) is selected, one that goes away leaves, and
// the user's choice stays while its port is there.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using testing::PresenterBench;
using Names = std::vector<std::string>;

struct HotPlugCase {
    const char* label;
    Names before;
    const char* chosen;  // the user's choice before the change
    Names after;
    Names listed;
    const char* selected;  // nullptr: no selection
};

TEST(PortList, FollowsPortsThatComeAndGo) {
    const HotPlugCase cases[] = {
        {"a port appears and is selected",
         {"/dev/ttyUSB0"},
         "/dev/ttyUSB0",
         {"/dev/ttyUSB0", "/dev/ttyACM0"},
         {"/dev/ttyACM0", "/dev/ttyUSB0"},
         "/dev/ttyACM0"},
        {"into an empty list", {}, nullptr, {"COM7"}, {"COM7"}, "COM7"},
        {"another port goes, the choice stays",
         {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"},
         "/dev/ttyUSB1",
         {"/dev/ttyUSB0", "/dev/ttyUSB1"},
         {"/dev/ttyUSB0", "/dev/ttyUSB1"},
         "/dev/ttyUSB1"},
        {"the chosen port goes, the first is selected",
         {"COM3", "COM10"},
         "COM3",
         {"COM10"},
         {"COM10"},
         "COM10"},
        {"the last port goes", {"COM3"}, "COM3", {}, {}, nullptr},
        {"one goes as another comes",
         {"COM3", "COM4"},
         "COM3",
         {"COM4", "COM12"},
         {"COM12", "COM4"},
         "COM12"},
    };
    for (const HotPlugCase& c : cases) {
        SCOPED_TRACE(c.label);
        PresenterBench bench;
        bench.ports.names = c.before;
        bench.core->OnBnClickedSearchSerial();
        if (c.chosen != nullptr) {
            const auto at = std::find(bench.view.ports.begin(), bench.view.ports.end(), c.chosen);
            bench.view.selected_port = static_cast<int>(at - bench.view.ports.begin());
        }
        bench.ports.names = c.after;
        bench.core->OnPortsChanged();
        EXPECT_EQ(bench.view.ports, c.listed);
        EXPECT_EQ(bench.view.SelectedPort(),
                  c.selected ? std::optional<std::string>(c.selected) : std::nullopt);
    }
}

TEST(PortList, StaysAsItWasWhileAPortIsOpenOrNothingChanged) {
    PresenterBench bench;
    bench.ports.names = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
    bench.core->OnBnClickedSearchSerial();
    bench.view.selected_port = 1;
    // The same ports again: the user's choice is not reset to the first.
    bench.core->OnPortsChanged();
    EXPECT_EQ(bench.view.SelectedPort(), "/dev/ttyUSB1");

    bench.core->OnBnClickedOpenSerial();
    ASSERT_TRUE(bench.core->device().link().is_open());
    bench.ports.names = {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    bench.core->OnPortsChanged();
    EXPECT_EQ(bench.view.ports, (Names{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(bench.view.SelectedPort(), "/dev/ttyUSB1");

    // Search Serial still refills and selects the first entry.
    bench.core->OnBnClickedOpenSerial();
    bench.core->OnBnClickedSearchSerial();
    EXPECT_EQ(bench.view.SelectedPort(), "/dev/ttyACM0");
}

}  // namespace
}  // namespace gimbal
