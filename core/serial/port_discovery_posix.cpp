// Serial ports on Linux: every tty in sysfs that sits on a real device, and
// what sysfs knows of that device (its driver, and for USB adapters the ids
// and strings the adapter reports).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/serial/port_discovery.h"

namespace gimbal {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The first line of a sysfs attribute, without its line end; empty when the
// attribute is missing or cannot be read. Control characters would break the
// one-line-per-port output, so they become blanks.
std::string ReadAttribute(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

class SysfsPorts : public PortDiscovery {
  public:
    explicit SysfsPorts(std::string root)
        : class_dir_(root + "/sys/class/tty"),
          devices_dir_(root + "/sys/devices"),
          dev_dir_(root + "/dev") {}

    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names;
        std::error_code ec;
        fs::directory_iterator it(class_dir_, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            const fs::path sys = it->path();
            // Virtual consoles, pseudo-terminals and the like have no device.
            if (!Exists(sys / "device")) continue;
            // The 8250 driver registers ports that have no chip behind them
            // (type 0, PORT_UNKNOWN); they cannot carry a byte.
            if (ReadAttribute(sys / "type") == "0") continue;
            const fs::path dev = DevicePath(name);
            if (Exists(dev)) names.push_back(dev.string());
        }
        return names;
    }

    PortIdentity IdentifyPort(const std::string& name) override {
        PortIdentity identity;
        const std::string prefix = dev_dir_.string() + "/";
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            return identity;
        std::string sys_name = name.substr(prefix.size());
        std::replace(sys_name.begin(), sys_name.end(), '/', '!');
        const fs::path device = class_dir_ / sys_name / "device";

        std::error_code ec;
        fs::path dir = fs::canonical(device, ec);
        if (ec) return identity;
        const fs::path devices = fs::weakly_canonical(devices_dir_, ec);
        if (ec || !IsBelow(dir, devices)) return identity;

        // Newer kernels put a port and its controller of the serial core
        // between the tty and the hardware; their drivers ("port", "ctrl")
        // say nothing about the hardware.
        for (int level = 0; level < 2 && Link(dir / "subsystem") == "serial-base"; ++level)
            dir = dir.parent_path();
        identity.driver = Link(dir / "driver");

        // The USB device is the nearest ancestor with USB ids: the port's
        // parent interface for a CDC-ACM port, one more level up for a
        // bridge behind a usb-serial driver. Never look outside the device
        // tree, nor further than a hub's ports away.
        for (int level = 0; level < 4 && IsBelow(dir, devices); ++level, dir = dir.parent_path()) {
            if (!Exists(dir / "idVendor")) continue;
            identity.vendor_id = ReadAttribute(dir / "idVendor");
            identity.product_id = ReadAttribute(dir / "idProduct");
            identity.manufacturer = ReadAttribute(dir / "manufacturer");
            identity.product = ReadAttribute(dir / "product");
            identity.serial = ReadAttribute(dir / "serial");
            break;
        }
        return identity;
    }

  private:
    fs::path DevicePath(std::string name) const {
        std::replace(name.begin(), name.end(), '!', '/');  // sysfs spelling of a subdirectory
        return dev_dir_ / name;
    }

    // The name a sysfs link points at ("cdc_acm" for .../drivers/cdc_acm).
    static std::string Link(const fs::path& path) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        return ec ? std::string() : target.filename().string();
    }

    static bool IsBelow(const fs::path& path, const fs::path& dir) {
        const auto [end, _] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
        return end == dir.end() && path != dir;
    }

    fs::path class_dir_;
    fs::path devices_dir_;
    fs::path dev_dir_;
};

}  // namespace

std::unique_ptr<PortDiscovery> MakeSysfsPortDiscovery(std::string root) {
    return std::make_unique<SysfsPorts>(std::move(root));
}

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return MakeSysfsPortDiscovery("");
}

}  // namespace gimbal
