// `gimbalctl ports`: the port list with each port's identity, as text and as
// JSON, from a discovery that knows what the test says.
#include "apps/gimbalctl/ports_output.h"

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/gimbalctl/cli.h"
#include "tests/support/static_ports.h"

namespace gimbalctl {
namespace {

using gimbal::PortIdentity;

// Prints port lists from names and identities held in memory, so the expected output does not
// depend on the machine's own ports. ListPorts takes the names and identities from a KnownPorts,
// and the two printers write its result to string streams that are compared or parsed. The command
// test goes through Main instead, which is given no KnownPorts, so it checks only the shape of the
// output and the exit codes.
class KnownPorts : public gimbal::testing::StaticPorts {
  public:
    std::map<std::string, PortIdentity> identities;
    // A name without an entry gets an empty identity, not an error; /dev/ttyACM10 takes this path
    // in the tests below.
    PortIdentity IdentifyPort(const std::string& name) override {
        const auto it = identities.find(name);
        return it == identities.end() ? PortIdentity{} : it->second;
    }
};

KnownPorts ThreePorts() {
    KnownPorts ports;
    // The names are not in the expected output order, so a listing that merely kept this order
    // would fail.
    ports.names = {"/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyS0"};
    // The space after \xff ends the escape; a B directly behind it would be read as another hex
    // digit.
    ports.identities["/dev/ttyUSB0"] = {"usbserial_generic", "1234", "5678", "Example Bridges",
                                        "UART \xff Bridge",  "0001"};
    ports.identities["/dev/ttyS0"] = {"serial8250", "", "", "", "", ""};
    return ports;
}

TEST(PortsOutput, TextIsOnePortPerLinePathFirstInTheWindowsOrder) {
    KnownPorts ports = ThreePorts();
    std::ostringstream out;
    PrintPortsText(ListPorts(ports), out);
    // Details start after 15 characters, two past the 13 of the longest path, /dev/ttyACM10. That
    // port has no details and so no trailing spaces. The text passes the \xff byte through
    // unchanged.
    EXPECT_EQ(out.str(),
              "/dev/ttyACM10\n"
              "/dev/ttyS0     serial8250\n"
              "/dev/ttyUSB0   usbserial_generic, USB 1234:5678, Example Bridges, "
              "UART \xff Bridge, serial 0001\n");
}

TEST(PortsOutput, JsonHoldsTheSameFactsWithNullForTheUnknown) {
    KnownPorts ports = ThreePorts();
    std::ostringstream out;
    PrintPortsJson(ListPorts(ports), out);
    const nlohmann::json list = nlohmann::json::parse(out.str());
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], nlohmann::json({{"path", "/dev/ttyACM10"},
                                       {"driver", nullptr},
                                       {"vendor_id", nullptr},
                                       {"product_id", nullptr},
                                       {"manufacturer", nullptr},
                                       {"product", nullptr},
                                       {"serial", nullptr}}));
    EXPECT_EQ(list[1]["driver"], "serial8250");
    // An empty string in the identity becomes null, not "".
    EXPECT_TRUE(list[1]["vendor_id"].is_null());
    const nlohmann::json& usb = list[2];
    EXPECT_EQ(usb["path"], "/dev/ttyUSB0");
    EXPECT_EQ(usb["vendor_id"], "1234");
    EXPECT_EQ(usb["product_id"], "5678");
    EXPECT_EQ(usb["manufacturer"], "Example Bridges");
    // A byte that is no UTF-8 is replaced, not a reason to fail.
    EXPECT_EQ(usb["product"], "UART \xef\xbf\xbd Bridge");
    EXPECT_EQ(usb["serial"], "0001");
}

TEST(PortsOutput, EmptyListIsNoLinesOrAnEmptyArray) {
    KnownPorts ports;
    // Cleared here so that the test does not rest on what a new KnownPorts already lists.
    ports.names.clear();
    std::ostringstream text, json;
    PrintPortsText(ListPorts(ports), text);
    PrintPortsJson(ListPorts(ports), json);
    EXPECT_EQ(text.str(), "");
    EXPECT_EQ(nlohmann::json::parse(json.str()), nlohmann::json::array());
}

TEST(PortsCommand, TakesJsonAndNothingElse) {
    std::ostringstream out, err;
    std::istringstream in;
    Io io{out, err, in};
    EXPECT_EQ(Main({"ports", "--json"}, io), kExitOk);
    // Parsed before the second call, because both calls share the same streams.
    EXPECT_TRUE(nlohmann::json::parse(out.str()).is_array());
    EXPECT_EQ(Main({"ports", "--jsn"}, io), kExitUsage);
    EXPECT_NE(err.str().find("--jsn"), std::string::npos);
}

}  // namespace
}  // namespace gimbalctl
