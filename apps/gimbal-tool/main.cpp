// gimbal-tool: the desktop window of the gimbal service tool.
#include "apps/gimbal-tool/application.h"

int main(int argc, char** argv) {
    gimbal::gui::CZevraFirewareupdateApp app(argc, argv);
    return app.InitInstance();
}
