// The desktop program: its one application object, made at load, and the
// framework's life cycle over it. On an X display the tray icons dock with
// the display's tray.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "CZuvoApp.h"
#include "NCrashHandler.h"
#include "platform/ui/X11Tray.h"

CZuvoApp theApp;

namespace {

constexpr const char* kUsage =
    "usage: zuvo [-sync] [-BringToFocus]\n"
    "The desktop program of the machine root named by ZUVO_ROOT. Warden must run there as the\n"
    "service (a member of the product's group cannot start it); without it the program says why\n"
    "on standard error and ends with exit code 1. A second start brings the running window to\n"
    "the front.\n"
    "  -BringToFocus  the window starts shown (it starts hidden in the tray unless the user\n"
    "                 value \"Bring to focus\" is set)\n"
    "  -sync          asks the running window to show its synchronisation notice and to close\n"
    "                 to the tray\n"
    "  -h, --help     this text\n"
    "On a display: scripts/with-display build/bin/zuvo; without one: ZUVO_UI_BACKEND=headless.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help only: the application object takes every other word as the
    // framework's command line does.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Armed before the framework starts the application, so that a crash in
    // its start or later leaves its report.
    NCrashHandler::Install();
    const char* display = std::getenv("DISPLAY");
    const char* backend = std::getenv("ZUVO_UI_BACKEND");
    const bool headless = backend != nullptr && std::string_view(backend) == "headless";
    if (display != nullptr && *display != 0 && !headless) zuvo::ui::x11::UseTrayHost();
    return AfxWinMain(argc, argv);
}
