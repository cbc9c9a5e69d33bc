// gimbal-tool: the desktop window of the gimbal service tool.
#include <cstdio>
#include <string_view>

#include "apps/gimbal-tool/application.h"
#include "core/version.h"

int main(int argc, char** argv) {
    // Answered before the toolkit starts: it needs a display, the version does not.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--version" || arg == "-v") {
            std::printf("gimbal-tool %s\n", gimbal::kVersion);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    gimbal::gui::CZevraFirewareupdateApp app(argc, argv);
    return app.InitInstance();
}
