// Port discovery on a fake sysfs and /dev tree laid out as the kernel lays
// out the real one: USB adapters behind a usb-serial driver and on CDC-ACM,
// platform serial ports (one of them without a chip), a virtual console, a
// device sysfs says nothing about, and entries that cannot be read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serial/port_discovery.h"
#include "tests/support/firmware_builder.h"

namespace gimbal {
namespace {

namespace fs = std::filesystem;

class FakeSystem {
  public:
    FakeSystem() {
        const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
        // The root hub has ids too: the port must take its own device's.
        Attributes(usb, {{"idVendor", "1d6b"}, {"idProduct", "0002"}, {"product", "Root hub"}});

        // A bridge behind a usb-serial driver: tty -> port -> interface -> device.
        Attributes(usb + "/1-1", {{"idVendor", "1234"},
                                  {"idProduct", "5678"},
                                  {"manufacturer", "Example Bridges"},
                                  {"product", "USB to UART Bridge"},
                                  {"serial", "0001"}});
        Driver(usb + "/1-1/1-1:1.0", "usb", "usbserial_generic");
        Driver(usb + "/1-1/1-1:1.0/ttyUSB0", "usb-serial", "usbserial_generic");
        ClassTty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", "../../../ttyUSB0");
        Dev("ttyUSB0");

        // A bridge that reports no strings but its product, with an attribute
        // that cannot be read (a directory where the file should be).
        Attributes(usb + "/1-3",
                   {{"idVendor", "abcd"}, {"idProduct", "0042"}, {"product", "USB Serial"}});
        fs::create_directories(root() / usb / "1-3" / "manufacturer");
        Driver(usb + "/1-3/1-3:1.0/ttyUSB1", "usb-serial", "usbserial_generic");
        ClassTty("ttyUSB1", usb + "/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1", "../../../ttyUSB1");
        Dev("ttyUSB1");

        // A CDC-ACM device: the tty hangs straight off the interface.
        Attributes(usb + "/1-2", {{"idVendor", "1209"},
                                  {"idProduct", "0a0b"},
                                  {"manufacturer", "Example Gimbals"},
                                  {"product", "Gimbal \xff bridge"},
                                  {"serial", "G-42"}});
        Driver(usb + "/1-2/1-2:1.0", "usb", "cdc_acm");
        ClassTty("ttyACM0", usb + "/1-2/1-2:1.0/tty/ttyACM0", "../../../1-2:1.0");
        Dev("ttyACM0");

        // A USB port whose /dev node is missing is no port.
        Driver(usb + "/1-4/1-4:1.0", "usb", "cdc_acm");
        ClassTty("ttyACM1", usb + "/1-4/1-4:1.0/tty/ttyACM1", "../../../1-4:1.0");

        // Platform ports. ttyS0 as newer kernels lay it out: the serial
        // core's controller and port devices between the tty and the
        // hardware (here an ACPI-enumerated UART). ttyS1: registered by the
        // driver with no chip behind it (type 0).
        const std::string pnp = "sys/devices/pnp0/00:01";
        Driver(pnp, "pnp", "serial");
        Driver(pnp + "/00:01:0", "serial-base", "ctrl");
        Subsystem(pnp + "/00:01:0", "serial-base");
        Driver(pnp + "/00:01:0/00:01:0.0", "serial-base", "port");
        Subsystem(pnp + "/00:01:0/00:01:0.0", "serial-base");
        ClassTty("ttyS0", pnp + "/00:01:0/00:01:0.0/tty/ttyS0", "../../../00:01:0.0");
        Attributes(pnp + "/00:01:0/00:01:0.0/tty/ttyS0", {{"type", "4"}});
        const std::string platform = "sys/devices/platform/serial8250";
        Driver(platform, "platform", "serial8250");
        ClassTty("ttyS1", platform + "/tty/ttyS1", "../../../serial8250");
        Attributes(platform + "/tty/ttyS1", {{"type", "0"}});
        Dev("ttyS0");
        Dev("ttyS1");

        // A device sysfs knows nothing about: no driver, no ids.
        fs::create_directories(root() / "sys/devices/misc/port7");
        ClassTty("ttyX0", "sys/devices/misc/port7/tty/ttyX0", "../../../port7");
        Dev("ttyX0");

        // A port whose node sits in a subdirectory of /dev ('!' in sysfs).
        ClassTty("usb!ttyZ0", "sys/devices/misc/port7/tty/usb!ttyZ0", "../../../port7");
        Dev("usb/ttyZ0");

        // A virtual console: a node, but no device.
        fs::create_directories(root() / "sys/devices/virtual/tty/tty0");
        Link("sys/class/tty/tty0", "../../devices/virtual/tty/tty0");
        Dev("tty0");

        // An entry that leads nowhere.
        Link("sys/class/tty/ttyUSB9", "../../devices/gone/ttyUSB9");
        Dev("ttyUSB9");
    }

    fs::path root() const { return dir_.path(); }
    std::string DevPath(const std::string& name) const { return (root() / "dev" / name).string(); }

  private:
    void Attributes(const std::string& dir, std::vector<std::pair<std::string, std::string>> list) {
        fs::create_directories(root() / dir);
        for (const auto& [name, value] : list) std::ofstream(root() / dir / name) << value << "\n";
    }
    void Driver(const std::string& dir, const std::string& bus, const std::string& driver) {
        fs::create_directories(root() / dir);
        fs::create_directories(root() / "sys/bus" / bus / "drivers" / driver);
        fs::create_directory_symlink(
            fs::relative(root() / "sys/bus" / bus / "drivers" / driver, root() / dir),
            root() / dir / "driver");
    }
    void Subsystem(const std::string& dir, const std::string& bus) {
        fs::create_directories(root() / "sys/bus" / bus);
        fs::create_directory_symlink(fs::relative(root() / "sys/bus" / bus, root() / dir),
                                     root() / dir / "subsystem");
    }
    // The class entry links to the tty's own directory, whose "device" links
    // to the device the tty belongs to.
    void ClassTty(const std::string& name, const std::string& tty_dir, const std::string& device) {
        fs::create_directories(root() / tty_dir);
        fs::create_directory_symlink(device, root() / tty_dir / "device");
        Link("sys/class/tty/" + name, fs::relative(root() / tty_dir, root() / "sys/class/tty"));
    }
    void Link(const std::string& at, const fs::path& target) {
        fs::create_directories((root() / at).parent_path());
        fs::create_directory_symlink(target, root() / at);
    }
    void Dev(const std::string& name) {
        fs::create_directories((root() / "dev" / name).parent_path());
        std::ofstream(root() / "dev" / name).put('\0');
    }

    testing::TempDir dir_;
};

TEST(SysfsPortDiscovery, ListsTheTtysThatSitOnADeviceAndHaveANode) {
    FakeSystem system;
    auto discovery = MakeSysfsPortDiscovery(system.root().string());
    EXPECT_EQ(SortPortNames(discovery->EnumSerialPorts()),
              (std::vector<std::string>{system.DevPath("ttyACM0"), system.DevPath("ttyS0"),
                                        system.DevPath("ttyUSB0"), system.DevPath("ttyUSB1"),
                                        system.DevPath("ttyX0"), system.DevPath("usb/ttyZ0")}));
}

TEST(SysfsPortDiscovery, IdentifiesEachPortFromItsDevice) {
    FakeSystem system;
    auto discovery = MakeSysfsPortDiscovery(system.root().string());
    const struct {
        const char* name;
        PortIdentity identity;
        const char* description;
    } kCases[] = {
        {"ttyUSB0",
         {"usbserial_generic", "1234", "5678", "Example Bridges", "USB to UART Bridge", "0001"},
         "usbserial_generic, USB 1234:5678, Example Bridges, USB to UART Bridge, serial 0001"},
        {"ttyUSB1",
         {"usbserial_generic", "abcd", "0042", "", "USB Serial", ""},
         "usbserial_generic, USB abcd:0042, USB Serial"},
        {"ttyACM0",
         {"cdc_acm", "1209", "0a0b", "Example Gimbals", "Gimbal \xff bridge", "G-42"},
         "cdc_acm, USB 1209:0a0b, Example Gimbals, Gimbal \xff bridge, serial G-42"},
        {"ttyS0", {"serial", "", "", "", "", ""}, "serial"},
        {"ttyX0", {}, ""},
        {"usb/ttyZ0", {}, ""},
        {"ttyUSB9", {}, ""},
        {"no-such-port", {}, ""},
    };
    for (const auto& c : kCases) {
        const PortIdentity identity = discovery->IdentifyPort(system.DevPath(c.name));
        EXPECT_EQ(identity, c.identity) << c.name;
        EXPECT_EQ(DescribePort(identity), c.description) << c.name;
    }
    // Only paths under the discovery's own /dev are its ports.
    EXPECT_TRUE(discovery->IdentifyPort("/dev/ttyUSB0").empty());
}

TEST(SysfsPortDiscovery, NoSysfsMeansNoPorts) {
    testing::TempDir empty;
    auto discovery = MakeSysfsPortDiscovery(empty.path().string());
    EXPECT_TRUE(discovery->EnumSerialPorts().empty());
    EXPECT_TRUE(discovery->IdentifyPort(empty.path().string() + "/dev/ttyUSB0").empty());
}

}  // namespace
}  // namespace gimbal
