// Serial ports on Windows: the registry's SERIALCOMM list, and the reset of
// the COM Name Arbiter's record of numbers in use.
#include "core/serial/port_discovery.h"
#include "core/serial/unique_handle_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace gimbal {
namespace {

class RegistryPorts : public PortDiscovery {
  public:
    explicit RegistryPorts(RegistryLocations where) : where_(std::move(where)) {}

    std::vector<std::string> EnumSerialPorts() override {
        std::vector<std::string> names;
        HKEY raw = nullptr;
        if (RegOpenKeyExA(Root(), where_.port_list_key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
            return names;  // no list: the window shows none, and says nothing
        const UniqueRegKey owner(raw);
        const HKEY key = raw;
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD name_size = sizeof name;
            BYTE data[256];
            DWORD data_size = sizeof data;
            DWORD type = 0;
            const LONG result =
                RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size);
            if (result == ERROR_NO_MORE_ITEMS) break;
            // ERROR_MORE_DATA: a value that does not fit is skipped, not cut.
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            std::string port(reinterpret_cast<const char*>(data), data_size);
            // Registry strings usually carry their terminator, but need not.
            const std::size_t end = port.find('\0');
            if (end != std::string::npos) port.resize(end);
            if (!port.empty()) names.push_back(std::move(port));
        }
        return names;
    }

    ArbiterReset ResetComNameArbiter() override {
        HKEY raw = nullptr;
        if (RegOpenKeyExA(Root(), where_.arbiter_key.c_str(), 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS,
                          &raw) != ERROR_SUCCESS)
            return ArbiterReset::key_not_opened;
        const UniqueRegKey key(raw);
        const LONG deleted = RegDeleteValueA(raw, where_.arbiter_value.c_str());
        return deleted == ERROR_SUCCESS ? ArbiterReset::deleted : ArbiterReset::delete_failed;
    }

  private:
    HKEY Root() const { return static_cast<HKEY>(where_.root); }

    RegistryLocations where_;
};

}  // namespace

RegistryLocations SystemRegistryLocations() {
    return {HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm",
            "SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter", "ComDB"};
}

std::unique_ptr<PortDiscovery> MakeRegistryPortDiscovery(RegistryLocations where) {
    return std::make_unique<RegistryPorts>(std::move(where));
}

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return MakeRegistryPortDiscovery(SystemRegistryLocations());
}

}  // namespace gimbal
