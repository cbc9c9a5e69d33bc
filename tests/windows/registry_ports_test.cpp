// The registry port list and the COM Name Arbiter reset, on a scratch key
// under HKEY_CURRENT_USER so the machine's own settings are never touched.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serial/port_discovery.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace gimbal {
namespace {

class ScratchKey {
  public:
    ScratchKey() : path_("Software\\gimbal-tool-test-" + std::to_string(GetCurrentProcessId())) {}
    ~ScratchKey() { RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    // Creates `sub` (with its parents) and returns it open for writing.
    HKEY Create(const std::string& sub) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\" + sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    RegistryLocations Where() const {
        return {HKEY_CURRENT_USER, path_ + "\\SerialComm", path_ + "\\Arbiter", "ComDB"};
    }
    bool HasValue(const std::string& sub, const char* name) const {
        return RegGetValueA(HKEY_CURRENT_USER, (path_ + "\\" + sub).c_str(), name, RRF_RT_ANY,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

  private:
    std::string path_;
};

void SetString(HKEY key, const char* name, const std::string& data) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
}

TEST(RegistryPorts, ListsEveryPortNameInTextOrderAndSkipsWhatDoesNotFit) {
    ScratchKey scratch;
    HKEY list = scratch.Create("SerialComm");
    SetString(list, "\\Device\\Serial0", "COM3");
    SetString(list, "\\Device\\VCP0", "COM10");
    SetString(list, "\\Device\\Serial1", "COM4");
    // Longer than the 256-byte buffer: skipped whole, never cut to a name.
    SetString(list, "\\Device\\Odd", "COM5" + std::string(300, '9'));
    const DWORD number = 7;
    RegSetValueExA(list, "\\Device\\Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(list);

    auto discovery = MakeRegistryPortDiscovery(scratch.Where());
    EXPECT_EQ(SortPortNames(discovery->EnumSerialPorts()),
              (std::vector<std::string>{"COM10", "COM3", "COM4"}));
}

TEST(RegistryPorts, NoListKeyGivesNoPorts) {
    ScratchKey scratch;
    EXPECT_TRUE(MakeRegistryPortDiscovery(scratch.Where())->EnumSerialPorts().empty());
}

TEST(RegistryPorts, ArbiterResetDeletesOnlyTheComDbValue) {
    ScratchKey scratch;
    auto discovery = MakeRegistryPortDiscovery(scratch.Where());
    // No key (what a normal user meets on the real one): nothing deleted.
    EXPECT_EQ(discovery->ResetComNameArbiter(), ArbiterReset::key_not_opened);

    HKEY arbiter = scratch.Create("Arbiter");
    const BYTE used[4] = {0xFF, 0x0F, 0, 0};
    ASSERT_EQ(RegSetValueExA(arbiter, "ComDB", 0, REG_BINARY, used, sizeof used), ERROR_SUCCESS);
    SetString(arbiter, "Other", "kept");
    RegCloseKey(arbiter);

    EXPECT_EQ(discovery->ResetComNameArbiter(), ArbiterReset::deleted);
    EXPECT_FALSE(scratch.HasValue("Arbiter", "ComDB"));
    EXPECT_TRUE(scratch.HasValue("Arbiter", "Other"));
    // Nothing left to delete.
    EXPECT_EQ(discovery->ResetComNameArbiter(), ArbiterReset::delete_failed);
}

}  // namespace
}  // namespace gimbal
