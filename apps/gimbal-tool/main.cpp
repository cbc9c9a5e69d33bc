// gimbal-tool: the desktop window of the gimbal service tool.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "apps/gimbal-tool/application.h"
#include "apps/gimbal-tool/start_options.h"

int main(int argc, char** argv) {
    using gimbal::gui::StartOptions;
    // Read before the toolkit starts: it needs a display, these answers do not.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const StartOptions options = gimbal::gui::ParseStartOptions(args);
    // The toolkit's own options (-platform, -style) are taken out once it
    // starts; the application reads what remains.
    const bool toolkit_reads_first =
        options.action == StartOptions::Action::usage_error && gimbal::gui::HasToolkitOption(args);
    if (!toolkit_reads_first)
        if (const std::optional<int> status = gimbal::gui::AnswerWithoutWindow(options))
            return *status;
    gimbal::gui::CZevraFirewareupdateApp app(argc, argv);
    return app.InitInstance();
}
