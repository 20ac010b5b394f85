// The installation wizard's program: its one application object and the
// framework's life cycle over it.
#include <cstdio>
#include <cstring>
#include <string>

#include "SetupWizardApp.h"

CSetupWizardApp theApp;

namespace {

// Told before the framework starts: asking for the usage touches no machine
// root, writes no log and opens no window.
constexpr const char* kUsage =
    "usage: %s [switches]\n"
    "Installs Zuvo into the machine root (ZUVO_ROOT) from the package beside this program.\n"
    "Campaign tags in the program's own name (%s_<channel>_<campaign>_<flags>[_t<hours>o<hours>]).\n"
    "Switches (upper case too):\n"
    "  /s                 silent: no pages; a failure is told on standard error\n"
    "  /g                 the desktop shows its got-better notice\n"
    "  /ky=N /cr=N /lp=N  keyword, creative and landing page\n"
    "  /ch=N /cm=N        channel and campaign (no tags)\n"
    "  /t /t1 /t2:HOURS   the toolbar: leave out, install, offer after HOURS (no tags)\n"
    "  /o /o1 /o2:HOURS   the partner offer: leave out, install, offer after HOURS (no tags)\n"
    "  /y /h /r           hidden in the tray, usage hits, the registration wizard\n"
    "  --help             this text\n"
    "It logs to SetupWizard.txt in the folder it runs in.\n"
    "Exit codes: 0 installed, 4 a newer version is installed, 5 no Wi-Fi adapter,\n"
    "6 the package failed or the installation did not verify, 7 the installation failed\n"
    "before the package ran, 8 cancelled, 14 Windows does not manage the adapter,\n"
    "15 already installed, 16 an unsupported Windows version.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::string name = argc > 0 && argv[0] ? argv[0] : "SetupWizard";
        name = name.substr(name.rfind('/') + 1);
        std::printf(kUsage, name.c_str(), name.c_str());
        return 0;
    }
    return AfxWinMain(argc, argv);
}
