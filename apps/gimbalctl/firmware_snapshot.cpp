/*
 * Keeps a copy of the firmware bytes in a new temporary folder for the life of the object, and
 * reports once when the original file no longer holds them. Take makes the folder, hands it to the
 * object and then writes the copy, so from that point the destructor cleans up, even after a
 * failed write.
 */
#include "apps/gimbalctl/firmware_snapshot.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace gimbalctl {
namespace {

namespace fs = std::filesystem;

// A folder of our own: created new, so no one else's file is in it.
bool MakePrivateFolder(fs::path* folder, std::string* reason) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        *reason = "no temporary folder: " + ec.message();
        return false;
    }
    std::random_device random;
    // create_directory returns false for a name already taken, and the loop then draws another;
    // 100 tries bound it when the folder cannot be made at all.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("gimbalctl-" + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, fs::perms::owner_all, ec);
            *folder = candidate;
            return true;
        }
    }
    *reason = "cannot make a temporary folder in " + base.string() + ": " + ec.message();
    return false;
}

}  // namespace

std::unique_ptr<FirmwareSnapshot> FirmwareSnapshot::Take(const std::string& original,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         std::string* reason) {
    fs::path folder;
    if (!MakePrivateFolder(&folder, reason)) return nullptr;
    // Built before the file is written, so the early return below also removes the folder.
    std::unique_ptr<FirmwareSnapshot> snapshot(new FirmwareSnapshot(original, bytes, folder));
    std::ofstream out(snapshot->file_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because buffered bytes may fail to reach the disk only at this flush.
    out.close();
    if (!out) {
        *reason = "cannot keep a copy of the firmware in " + folder.string();
        return nullptr;
    }
    return snapshot;
}

// file_ is built from the members, not the moved-from parameters, so original_ and folder_ must be
// declared before it in the class. The copy keeps the original's file name.
FirmwareSnapshot::FirmwareSnapshot(std::string original, std::vector<std::uint8_t> bytes,
                                   fs::path folder)
    : original_(std::move(original)),
      bytes_(std::move(bytes)),
      folder_(std::move(folder)),
      file_(folder_ / fs::path(original_).filename()) {
    std::error_code ec;
    checked_time_ = fs::last_write_time(original_, ec);
}

FirmwareSnapshot::~FirmwareSnapshot() {
    std::error_code ignored;
    // The error_code form does not throw on a file system error, which a destructor must not let
    // out.
    fs::remove_all(folder_, ignored);
}

bool FirmwareSnapshot::OriginalChangedFirstTime() {
    if (said_) return false;
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(original_, ec);
    // Unchanged time and size: not read again (a station asks at every unit).
    if (!ec && time == checked_time_ && fs::file_size(original_, ec) == bytes_.size() && !ec)
        return false;
    // Remembered before the contents are compared: a file touched but otherwise the same is read
    // once, and the next call returns early.
    checked_time_ = time;
    std::ifstream in(original_, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> now((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    // A file that cannot be opened, such as a removed one, counts as changed.
    if (in.bad() || !in.is_open() || now != bytes_) {
        said_ = true;
        return true;
    }
    return false;
}

}  // namespace gimbalctl
