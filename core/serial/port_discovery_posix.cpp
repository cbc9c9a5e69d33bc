// Serial ports on Linux: every tty in sysfs that sits on a real device.
#include <algorithm>
#include <fstream>

#include <dirent.h>
#include <sys/stat.h>

#include "core/serial/port_discovery.h"

namespace gimbal {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class SysfsPorts : public PortDiscovery {
  public:
    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names;
        DIR* dir = opendir(kClassDir);
        if (dir == nullptr) return names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;
            const std::string sys = std::string(kClassDir) + "/" + name;
            // Virtual consoles, pseudo-terminals and the like have no device.
            if (!Exists(sys + "/device")) continue;
            // The 8250 driver registers ports that have no chip behind them
            // (type 0, PORT_UNKNOWN); they cannot carry a byte.
            std::ifstream type(sys + "/type");
            int port_type = -1;
            if (type >> port_type && port_type == 0) continue;
            std::string dev = "/dev/" + name;
            std::replace(dev.begin(), dev.end(), '!', '/');  // sysfs spelling of a subdirectory
            if (Exists(dev)) names.push_back(std::move(dev));
        }
        closedir(dir);
        return names;
    }

  private:
    static constexpr const char* kClassDir = "/sys/class/tty";
};

}  // namespace

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return std::make_unique<SysfsPorts>();
}

}  // namespace gimbal
