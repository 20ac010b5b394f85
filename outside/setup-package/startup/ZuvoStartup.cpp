// ZuvoStartup: the logon task's program. The owner's first logon after a
// host start is the machine's start (the system starts its automatic
// services before anyone logs on), so it first starts them once per host
// start (a member is refused, silently), then the desktop program beside it.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Services.h"

namespace {

constexpr const char* kUsage =
    "usage: ZuvoStartup\n"
    "The logon task's program: starts the machine root's automatic services once per host start\n"
    "(ZUVO_ROOT names the root), then the desktop program beside it. It takes no arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    // The logon task starts it without arguments: any argument is a person
    // asking, who gets the usage and nothing started.
    if (argc > 1) {
        const std::string arg = argv[1];
        const bool asked = argc == 2 && (arg == "--help" || arg == "-h" || arg == "/?");
        std::fputs(kUsage, asked ? stdout : stderr);
        return asked ? 0 : 2;
    }
    zuvo::services::StartAutomaticServices(true);
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) return 1;
    std::u16string folder = zuvo::fs::ToWindowsPath(self.substr(0, slash));
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    std::shared_ptr<zuvo::process::ChildProcess> started;
    return zuvo::fs::StartProgram(folder + u"Zuvo.exe", {}, nullptr, started) == 0 ? 0 : 1;
}
