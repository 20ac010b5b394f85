// The desktop program: its one application object, made at load, and the
// framework's life cycle over it. On an X display the tray icons dock with
// the display's tray.
#include <cstdlib>
#include <string_view>

#include "CZuvoApp.h"
#include "NCrashHandler.h"
#include "platform/ui/X11Tray.h"

CZuvoApp theApp;

int main(int argc, char** argv) {
    // Armed before the framework starts the application, so that a crash in
    // its start or later leaves its report.
    NCrashHandler::Install();
    const char* display = std::getenv("DISPLAY");
    const char* backend = std::getenv("ZUVO_UI_BACKEND");
    const bool headless = backend != nullptr && std::string_view(backend) == "headless";
    if (display != nullptr && *display != 0 && !headless) zuvo::ui::x11::UseTrayHost();
    return AfxWinMain(argc, argv);
}
