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

// What the system knows of the device behind a port. Every field is empty
// where the system does not say (a platform port has no USB ids).
struct PortIdentity {
    std::string driver;      // the kernel driver bound to the port's device
    std::string vendor_id;   // USB vendor id, four hex digits as the device reports it
    std::string product_id;  // USB product id, the same way
    std::string manufacturer;
    std::string product;
    std::string serial;  // the USB serial number

    bool empty() const {
        return driver.empty() && vendor_id.empty() && product_id.empty() && manufacturer.empty() &&
               product.empty() && serial.empty();
    }
    bool operator==(const PortIdentity&) const = default;
};

// One line for people: "cp210x, USB 10c4:ea60, MAKER, PRODUCT, serial 0001",
// the known fields only; empty when nothing is known.
std::string DescribePort(const PortIdentity& identity);

class PortDiscovery {
  public:
    virtual ~PortDiscovery() = default;
    // The port names, in no particular order.
    virtual std::vector<std::string> EnumSerialPorts() = 0;

    // What the system knows of the port `name`, as listed by EnumSerialPorts.
    virtual PortIdentity IdentifyPort(const std::string& name) {
        (void)name;
        return {};
    }

    // After a port numbered kArbiterResetFrom or more has opened: makes the
    // system forget which COM numbers it has handed out, so a gimbal plugged
    // in again gets a low number. Only Windows keeps such a record (the COM
    // Name Arbiter's ComDB value), and deleting it needs administrator rights.
    virtual ArbiterReset ResetComNameArbiter() { return ArbiterReset::nothing_kept; }
};

// The system's own ports: serial devices under /dev on Linux, the registry's
// SERIALCOMM list on Windows.
std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery();

#ifndef _WIN32
// The same discovery on the tree below `root`: its sys/class/tty and dev
// directories stand for the system's. MakeSystemPortDiscovery uses "".
std::unique_ptr<PortDiscovery> MakeSysfsPortDiscovery(std::string root);
#endif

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
