#pragma once
// Which serial ports exist. The window's list and `gimbalctl ports` show them
// in the same order.
#include <memory>
#include <string>
#include <vector>

namespace gimbal {

class PortDiscovery {
public:
    virtual ~PortDiscovery() = default;
    // The port names, in no particular order.
    virtual std::vector<std::string> EnumSerialPorts() = 0;
};

// The system's own ports: serial devices under /dev on Linux, the registry's
// SERIALCOMM list on Windows.
std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery();

// Text order, as the sorted drop-down list keeps it: COM10 before COM3.
std::vector<std::string> SortPortNames(std::vector<std::string> names);

}  // namespace gimbal
