// The window's settings in the user's registry: the trusted key's path comes
// back as it was kept, whatever its length and script.
#include "apps/gimbal-tool-win/user_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "apps/gimbal-tool-win/win32.h"

namespace gimbal::win {
namespace {

TEST(UserSettings, TrustedKeyPathComesBackAsKept) {
    const std::string cases[] = {
        "C:\\Users\\技术员\\发布密钥.pub",
        // Longer than any path buffer of the system's older calls.
        "Z:\\" + std::string(300, 'k') + "\\catalogue-key.pub",
        "",  // none: catalogues are used unsigned
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path.substr(0, 24));
        ASSERT_TRUE(SaveTrustedKey(path));
        EXPECT_EQ(SavedTrustedKey(), path);
    }
    // The prefix is shared with the running program's tests, which start
    // with nothing kept.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\QUORVANTI\\Gimbal Tool", L"TrustedKey");
    EXPECT_EQ(SavedTrustedKey(), "");
}

}  // namespace
}  // namespace gimbal::win
