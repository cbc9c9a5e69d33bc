// gimbal-tool.exe: the tool's window on Windows.
//   gimbal-tool.exe [--add-port COMn]...
// The port list comes from the registry; --add-port puts a further name in
// front of the user (a port the registry does not list, such as one that a
// test links to a simulated gimbal).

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
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::wstring_view(argv[i]) == L"--add-port")
                extra.push_back(gimbal::win::Narrow(argv[++i]));
        }
        LocalFree(argv);
    }
    gimbal::win::ExtraPorts discovery(gimbal::MakeSystemPortDiscovery(), std::move(extra));

    gimbal::win::MainDialog dialog(instance, discovery);
    HWND window = dialog.Create();
    if (window == nullptr) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (dialog.accelerators() != nullptr &&
            TranslateAcceleratorW(window, dialog.accelerators(), &msg))
            continue;
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
