// Port names: the Windows device-name rule, reading a list entry as "COM%d"
// does, and the order in which the port list shows the names.
#include "core/serial/port_name.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serial/port_discovery.h"

namespace gimbal {
namespace {

TEST(PortName, WindowsDeviceNameRule) {
    const struct {
        int port;
        std::optional<std::string> name;
    } kCases[] = {
        {-1, std::nullopt},
        {0, std::nullopt},
        {1, "COM1"},
        {9, "COM9"},
        {10, "\\\\.\\COM10"},
        {255, "\\\\.\\COM255"},
        {1024, "\\\\.\\COM1024"},
        {1025, std::nullopt},
    };
    for (const auto& c : kCases) EXPECT_EQ(WindowsDeviceName(c.port), c.name) << c.port;
}

TEST(PortName, ListEntriesAreReadAsComAndANumber) {
    const struct {
        const char* text;
        std::optional<int> port;
    } kCases[] = {
        {"COM3", 3},
        {"COM10", 10},
        {"COM 7", 7},
        {"COM12 (USB)", 12},
        {"COM-1", -1},
        {"COM+4", 4},
        {"COM", std::nullopt},
        {"COMx", std::nullopt},
        {"com3", std::nullopt},
        {"", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
        {"COM99999999999", std::nullopt},
    };
    for (const auto& c : kCases) EXPECT_EQ(ParseComPort(c.text), c.port) << c.text;
}

TEST(PortDiscovery, ListIsInTextOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(SortPortNames({"COM3", "COM10", "COM4"}), (Names{"COM10", "COM3", "COM4"}));
    EXPECT_EQ(SortPortNames(
                  {"/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyS10", "/dev/ttyUSB0"}),
              (Names{"/dev/ttyACM0", "/dev/ttyS10", "/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    // Case does not decide the place, and equal texts keep one fixed order.
    EXPECT_EQ(SortPortNames({"com2", "COM1", "COM2"}), (Names{"COM1", "COM2", "com2"}));
    EXPECT_EQ(SortPortNames({}), Names{});
}

}  // namespace
}  // namespace gimbal
