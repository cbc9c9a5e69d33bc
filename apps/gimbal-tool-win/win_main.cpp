// gimbal-tool.exe: the tool's window on Windows.
//   gimbal-tool.exe [--lang en|zh] [--add-port COMn]... [--catalogue PATH]
//                   [--trust KEY.pub] [FIRMWARE-FILE]
//   gimbal-tool.exe --version
// The port list comes from the registry; --add-port puts a further name in
// front of the user (a port the registry does not list, such as one that a
// test links to a simulated gimbal). The language is --lang's, else the one
// the user last chose in the window, else English. A firmware file (the
// file manager's "open with") is opened as Open File opens one; a release
// catalogue as the system menu's Open Catalogue opens one. Its signature
// must verify with --trust's key, else with the key the user's setting
// names; with neither it is used unsigned.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/gimbal-tool-win/dialog_keys.h"
#include "apps/gimbal-tool-win/extra_ports.h"
#include "apps/gimbal-tool-win/main_dialog.h"
#include "apps/gimbal-tool-win/user_settings.h"
#include "apps/gimbal-tool-win/win32.h"
#include "apps/gimbal-tool-win/win_text.h"
#include "core/version.h"

namespace {

// A window program has no console of its own. The version line goes to
// standard output when the caller gave one (a file or a pipe), else to the
// console the program was started from, and only without either to a box.
void ShowVersion() {
    const std::string line = std::string("gimbal-tool ") + gimbal::kVersion + "\n";
    const auto length = static_cast<DWORD>(line.size());
    DWORD written = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
        WriteFile(out, line.data(), length, &written, nullptr) && written == length)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        const bool shown = console != INVALID_HANDLE_VALUE &&
                           WriteFile(console, line.data(), length, &written, nullptr) &&
                           written == length;
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        if (shown) return;
    }
    MessageBoxW(nullptr, gimbal::win::Widen(line.substr(0, line.size() - 1)).c_str(),
                L"gimbal-tool", MB_OK | MB_ICONINFORMATION);
}

// The path display shows a file's full path, as the file dialog gives it.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Template 102 holds a "RichEdit20A" control; its class comes with this library.
    LoadLibraryW(L"RICHED20.DLL");

    std::vector<std::string> extra;
    std::optional<std::uint8_t> language;
    std::wstring firmware;
    std::wstring catalogue;
    std::optional<std::wstring> trust;
    bool usage_error = false;
    bool version = false;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i) {
            const std::wstring_view argument(argv[i]);
            if (argument == L"--version") {
                version = true;
            } else if (argument == L"--add-port" || argument == L"--lang" ||
                       argument == L"--catalogue" || argument == L"--trust") {
                if (i + 1 >= argc) {
                    usage_error = true;
                    break;
                }
                const std::wstring_view value(argv[++i]);
                if (argument == L"--add-port") {
                    extra.push_back(gimbal::win::Narrow(value));
                } else if (argument == L"--catalogue") {
                    usage_error = usage_error || !catalogue.empty() || value.empty();
                    catalogue = value;
                } else if (argument == L"--trust") {
                    usage_error = usage_error || trust.has_value() || value.empty();
                    trust = std::wstring(value);
                } else {
                    usage_error = usage_error || (value != L"en" && value != L"zh");
                    language = value == L"zh" ? LANG_CHINESE : LANG_ENGLISH;
                }
            } else if (!argument.starts_with(L"--")) {
                usage_error = usage_error || !firmware.empty();  // one file at a time
                firmware = argument;
            }
        }
        LocalFree(argv);
    }
    if (version) {
        ShowVersion();
        return 0;
    }
    if (usage_error) {
        MessageBoxW(nullptr,
                    L"--lang takes en or zh, --catalogue and --trust one file each, and "
                    L"one firmware file at most.\n\n"
                    L"gimbal-tool.exe [--lang en|zh] [--catalogue PATH] [--trust KEY.pub] "
                    L"[FIRMWARE-FILE]",
                    L"gimbal-tool", MB_OK | MB_ICONERROR);
        return 2;
    }
    gimbal::win::ExtraPorts discovery(gimbal::MakeSystemPortDiscovery(), std::move(extra));

    gimbal::win::MainDialog dialog(
        instance, discovery,
        language.value_or(gimbal::win::SavedLanguage().value_or(LANG_ENGLISH)));
    HWND window = dialog.Create();
    if (window == nullptr) return 1;
    if (trust) dialog.core().SetTrustedKeyPath(gimbal::win::Narrow(FullPath(*trust)));
    if (!catalogue.empty()) dialog.OpenCataloguePath(gimbal::win::Narrow(FullPath(catalogue)));
    if (!firmware.empty()) dialog.OpenFirmwarePath(gimbal::win::Narrow(FullPath(firmware)));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (dialog.accelerators() != nullptr &&
            TranslateAcceleratorW(window, dialog.accelerators(), &msg))
            continue;
        if (gimbal::win::RouteDialogKey(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
