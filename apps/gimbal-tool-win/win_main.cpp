// gimbal-tool.exe: the tool's window on Windows.
//   gimbal-tool.exe [--lang en|zh] [--add-port COMn]...
//   gimbal-tool.exe --version
// The port list comes from the registry; --add-port puts a further name in
// front of the user (a port the registry does not list, such as one that a
// test links to a simulated gimbal).

#include <string>
#include <string_view>

#include "apps/gimbal-tool-win/dialog_keys.h"
#include "apps/gimbal-tool-win/extra_ports.h"
#include "apps/gimbal-tool-win/main_dialog.h"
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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Template 102 holds a "RichEdit20A" control; its class comes with this library.
    LoadLibraryW(L"RICHED20.DLL");

    std::vector<std::string> extra;
    std::uint8_t language = LANG_ENGLISH;
    bool usage_error = false;
    int argc = 0;
    bool version = false;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i)
            version = version || std::wstring_view(argv[i]) == L"--version";
        for (int i = 1; i + 1 < argc; ++i) {
            const std::wstring_view option(argv[i]);
            const std::wstring_view value(argv[i + 1]);
            if (option == L"--add-port") {
                extra.push_back(gimbal::win::Narrow(value));
                ++i;
            } else if (option == L"--lang") {
                usage_error = usage_error || (value != L"en" && value != L"zh");
                language = value == L"zh" ? LANG_CHINESE : LANG_ENGLISH;
                ++i;
            }
        }
        LocalFree(argv);
    }
    if (version) {
        ShowVersion();
        return 0;
    }
    if (usage_error) {
        MessageBoxW(nullptr, L"--lang takes en or zh.\n\ngimbal-tool.exe [--lang en|zh]",
                    L"gimbal-tool", MB_OK | MB_ICONERROR);
        return 2;
    }
    gimbal::win::ExtraPorts discovery(gimbal::MakeSystemPortDiscovery(), std::move(extra));

    gimbal::win::MainDialog dialog(instance, discovery, language);
    HWND window = dialog.Create();
    if (window == nullptr) return 1;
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
