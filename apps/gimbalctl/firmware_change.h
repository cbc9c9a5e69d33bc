#pragma once
// A station runs for hours on one load of the firmware file; when the file
// on disk stops holding the loaded bytes (a new build copied over it), the
// operator is told once that the units still get what was loaded.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/firmware/loaded_firmware.h"

namespace gimbalctl {

class FirmwareChangeCheck {
  public:
    FirmwareChangeCheck(std::string path, std::shared_ptr<const gimbal::LoadedFirmware> loaded);

    // True the first time the file no longer holds the loaded bytes
    // (rewritten, replaced or removed); false before and after.
    bool ChangedFirstTime();

  private:
    std::string path_;
    std::shared_ptr<const gimbal::LoadedFirmware> loaded_;
    std::filesystem::file_time_type checked_time_{};
    bool said_ = false;
};

}  // namespace gimbalctl
