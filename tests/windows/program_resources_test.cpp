// Both programs carry what Explorer and the system read from a program file:
// version information (company, product, version, copyright), the tool's
// icon, and a manifest for Windows 10 and 11 with long paths. Read back by the
// system's own calls from the programs of this build.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/version.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The programs, from this test's own folder (the build's layout).
std::wstring ProgramPath(const wchar_t* relative) {
    // Room for the longest path Windows hands out, 32767 characters and a terminator, so a deep
    // build folder is not cut at MAX_PATH.
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + relative;
}

struct Program {
    // Also the expected OriginalFilename, once ".exe" is added.
    const char* name;
    const wchar_t* path;  // from the tests' folder
    const char* description;
    // The window runs elevated, the command line as the user is.
    const char* execution_level;
};

const Program kPrograms[] = {
    {"gimbal-tool", L"..\\apps\\gimbal-tool-win\\gimbal-tool.exe", "QUORVANTI Gimbal Tool",
     "requireAdministrator"},
    {"gimbalctl", L"..\\apps\\gimbalctl\\gimbalctl.exe", "QUORVANTI Gimbal Tool command line",
     "asInvoker"},
};

// Looks up one string under a single fixed language and code page pair; strings stored under
// another pair count as absent. Absence comes back as "(none)", so a failed comparison shows it in
// its message.
std::string VersionText(const std::vector<char>& block, const char* name) {
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    // On success the pointer leads into the block itself, so the text is copied out before
    // returning.
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
        length == 0)
        return "(none)";
    // The length counts the terminator: "QUORVANTI" reports 10 and 9 are kept. The zero check
    // above stops the subtraction from wrapping.
    return std::string(value, length - 1);
}

// Owns one program file mapped for reading its resources. Check loaded() before Has or Text: given
// a null module, FindResourceW searches the running test's own executable instead.
class ModuleData {
  public:
    // Mapped as data, the program is not run and its imports are not resolved, so the elevated one
    // needs no elevation here.
    explicit ModuleData(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ModuleData() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // A copy would free the same handle twice.
    ModuleData(const ModuleData&) = delete;
    ModuleData& operator=(const ModuleData&) = delete;

    bool loaded() const { return module_ != nullptr; }
    bool Has(const wchar_t* type, const wchar_t* name) const {
        // FindResourceW takes the name before the type, the reverse of this method; both are the
        // same pointer type, so the compiler would not notice a swap.
        return FindResourceW(module_, name, type) != nullptr;
    }
    std::string Text(const wchar_t* type, const wchar_t* name) const {
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) return {};
        HGLOBAL data = LoadResource(module_, found);
        const void* bytes = data != nullptr ? LockResource(data) : nullptr;
        if (bytes == nullptr) return {};
        // Resource bytes carry no promised terminator, so the size sets the end. The copy outlives
        // the module.
        return std::string(static_cast<const char*>(bytes), SizeofResource(module_, found));
    }

  private:
    HMODULE module_;
};

TEST(ProgramResources, VersionInformationOfBothPrograms) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const std::wstring path = ProgramPath(program.path);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version information";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

        EXPECT_EQ(VersionText(block, "CompanyName"), "QUORVANTI");
        EXPECT_EQ(VersionText(block, "ProductName"), "QUORVANTI Gimbal Tool");
        EXPECT_EQ(VersionText(block, "FileDescription"), program.description);
        EXPECT_EQ(VersionText(block, "FileVersion"), gimbal::kVersion);
        EXPECT_EQ(VersionText(block, "ProductVersion"), gimbal::kVersion);
        EXPECT_EQ(VersionText(block, "OriginalFilename"), std::string(program.name) + ".exe");
        EXPECT_NE(VersionText(block, "LegalCopyright").find("QUORVANTI"), std::string::npos);

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        // Each DWORD packs two parts: version 3.0.8 has 0x00030000 in MS and 8 in the high word of
        // LS.
        EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), gimbal::kVersionMajor);
        EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), gimbal::kVersionMinor);
        EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), gimbal::kVersionPatch);
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    }
}

TEST(ProgramResources, IconAndManifestOfBothPrograms) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const ModuleData module(ProgramPath(program.path));
        ASSERT_TRUE(module.loaded());
        // Icon 128 is the one Explorer shows (the lowest id).
        EXPECT_TRUE(module.Has(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(128)));  // RT_GROUP_ICON

        // Type 24 is RT_MANIFEST, and id 1 is the manifest used when a process is created.
        const std::string manifest = module.Text(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
        ASSERT_FALSE(manifest.empty()) << "no manifest";
        // A plain text search, so quoting and spacing must match exactly, even where other XML
        // would mean the same. Manifest versions have four parts, hence the added ".0": 3.0.8 is
        // sought as 3.0.8.0.
        for (const std::string& part :
             {std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string(">true</longPathAware>"),
              std::string("level=\"") + program.execution_level + "\"",
              std::string("version=\"") + gimbal::kVersion + ".0\""})
            EXPECT_NE(manifest.find(part), std::string::npos) << part << "\n" << manifest;
    }
}

}  // namespace
