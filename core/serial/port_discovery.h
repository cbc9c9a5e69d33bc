#pragma once
// Which serial ports exist. The window's list and `gimbalctl ports` show them
// in the same order.
#include <memory>
#include <string>
#include <vector>

namespace gimbal {

inline constexpr int kArbiterResetFrom = 500;

// What ResetComNameArbiter did. Only key_not_opened changes what the user
// sees: it asks for the tool to be run as administrator.
enum class ArbiterReset {
    key_not_opened = 0,  // no rights to the key (not run as administrator)
    deleted = 1,
    delete_failed = 2,  // the key opened, the value could not be deleted
    nothing_kept = 3,   // the system keeps no such record (Linux)
};

class PortDiscovery {
  public:
    virtual ~PortDiscovery() = default;
    // The port names, in no particular order.
    virtual std::vector<std::string> EnumSerialPorts() = 0;

    // After a port numbered kArbiterResetFrom or more has opened: makes the
    // system forget which COM numbers it has handed out, so a gimbal plugged
    // in again gets a low number. Only Windows keeps such a record (the COM
    // Name Arbiter's ComDB value), and deleting it needs administrator rights.
    virtual ArbiterReset ResetComNameArbiter() { return ArbiterReset::nothing_kept; }
};

// The system's own ports: serial devices under /dev on Linux, the registry's
// SERIALCOMM list on Windows.
std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery();

#ifdef _WIN32
// Where the registry discovery looks; tests point it at a scratch key.
struct RegistryLocations {
    void* root;                 // an HKEY; HKEY_LOCAL_MACHINE for the system's
    std::string port_list_key;  // values whose data are the port names
    std::string arbiter_key;    // holds the arbiter's value
    std::string arbiter_value;  // deleted by ResetComNameArbiter
};
RegistryLocations SystemRegistryLocations();
std::unique_ptr<PortDiscovery> MakeRegistryPortDiscovery(RegistryLocations where);
#endif

// Text order, as the sorted drop-down list keeps it: COM10 before COM3.
std::vector<std::string> SortPortNames(std::vector<std::string> names);

}  // namespace gimbal
