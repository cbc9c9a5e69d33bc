// gimbal-tool.exe: the tool's window on Windows.
//   gimbal-tool.exe [--lang en|zh] [--add-port COMn]...
// The port list comes from the registry; --add-port puts a further name in
// front of the user (a port the registry does not list, such as one that a
// test links to a simulated gimbal).

#include "apps/gimbal-tool-win/dialog_keys.h"
#include "apps/gimbal-tool-win/extra_ports.h"
#include "apps/gimbal-tool-win/main_dialog.h"
#include "apps/gimbal-tool-win/win32.h"
#include "apps/gimbal-tool-win/win_text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Template 102 holds a "RichEdit20A" control; its class comes with this library.
    LoadLibraryW(L"RICHED20.DLL");

    std::vector<std::string> extra;
    std::uint8_t language = LANG_ENGLISH;
    bool usage_error = false;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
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
