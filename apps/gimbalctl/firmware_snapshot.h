#pragma once
// The firmware bytes a run loaded, kept where nobody else writes: every port
// of a flash or station loads this copy, so a file replaced on disk during a
// run changes neither what the units receive nor what the report says of it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gimbalctl {

class FirmwareSnapshot {
  public:
    // Writes `bytes` under the original's file name (its suffix tells the
    // kind) in a private temporary folder; null with the reason when it cannot.
    static std::unique_ptr<FirmwareSnapshot> Take(const std::string& original,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  std::string* reason);
    ~FirmwareSnapshot();
    FirmwareSnapshot(const FirmwareSnapshot&) = delete;
    FirmwareSnapshot& operator=(const FirmwareSnapshot&) = delete;

    // What the ports load.
    std::string path() const { return file_.string(); }
    // True the first time the original no longer holds the loaded bytes
    // (replaced, rewritten or removed); false before and after.
    bool OriginalChangedFirstTime();

  private:
    FirmwareSnapshot(std::string original, std::vector<std::uint8_t> bytes,
                     std::filesystem::path folder);

    std::string original_;
    std::vector<std::uint8_t> bytes_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::filesystem::file_time_type checked_time_{};
    bool said_ = false;
};

}  // namespace gimbalctl
