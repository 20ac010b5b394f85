// A service for the tests: runs under the dispatcher, records every control
// it receives (one number a line; a power event as "13 <event>") in the file
// named by --log, and behaves as --mode says: "normal" runs until stopped and
// accepts power events; "no-power" does the same without accepting them;
// "exit-early" reports running and then ends its process without reporting
// stopped; "linger" writes its process id to the log's name with ".pid"
// added, ends its first thread at once and its process only once a file
// named as the log with ".release" added exists; "stop-later" runs as
// "normal" but, told to stop, reports stopped only once that release file
// exists; "slow-stop", told to stop, reports stop pending with a wait hint
// of one second until that release file exists (half a minute at most) and
// then stopped; "ignore-stop" records the stop and goes on running;
// "hold-after-stop" runs as "normal" holding the single-instance lock
// "ZuvoTest Running" (a second process ends at once with 3, as the engine's
// service does) and, once stopped, keeps its process and the lock until
// that release file exists. With --environ FILE it
// writes its environment there (one entry a line) and, after a line "--",
// the descriptors it holds above 2 at its start.
// Run by hand (without the manager's marker) it prints the dispatcher's
// error and exits with 4.
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Services.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

std::string g_log;
std::string g_mode = "normal";
std::string g_environ;
SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status{};
// The wait hint of a slow stop, in product milliseconds.
constexpr DWORD kSlowStopHintMs = 1000;

void Report(DWORD state, DWORD waitHint = 0) {
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwWaitHint = waitHint;
    g_status.dwCheckPoint = state == SERVICE_STOP_PENDING ? g_status.dwCheckPoint + 1 : 0;
    g_status.dwControlsAccepted = state == SERVICE_STOPPED
                                      ? 0
                                      : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN |
                                            (g_mode == "no-power" ? 0 : SERVICE_ACCEPT_POWEREVENT);
    SetServiceStatus(g_handle, &g_status);
}

void Record(DWORD control, DWORD event) {
    if (FILE* f = std::fopen(g_log.c_str(), "a")) {
        if (control == SERVICE_CONTROL_POWEREVENT)
            std::fprintf(f, "%u %u\n", static_cast<unsigned>(control), static_cast<unsigned>(event));
        else std::fprintf(f, "%u\n", static_cast<unsigned>(control));
        std::fclose(f);
    }
}

void* WaitForRelease(void*);

DWORD Handler(DWORD control, DWORD event, LPVOID, LPVOID) {
    Record(control, event);
    if (control == SERVICE_CONTROL_STOP && g_mode == "stop-later") {
        std::thread([] {
            WaitForRelease(nullptr);
            Report(SERVICE_STOPPED);
        }).detach();
        return ERROR_SUCCESS;
    }
    if (control == SERVICE_CONTROL_STOP && g_mode == "slow-stop") {
        Report(SERVICE_STOP_PENDING, kSlowStopHintMs);
        std::thread([] {
            const std::string release = g_log + ".release";
            for (int i = 0; i < 300 && access(release.c_str(), F_OK) != 0; ++i) {
                Sleep(100);
                Report(SERVICE_STOP_PENDING, kSlowStopHintMs);
            }
            Report(SERVICE_STOPPED);
        }).detach();
        return ERROR_SUCCESS;
    }
    if (control == SERVICE_CONTROL_STOP && g_mode == "ignore-stop") return ERROR_SUCCESS;
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: Report(SERVICE_STOPPED); break;
    case SERVICE_CONTROL_PAUSE: Report(SERVICE_PAUSED); break;
    case SERVICE_CONTROL_CONTINUE: Report(SERVICE_RUNNING); break;
    default: break;
    }
    return ERROR_SUCCESS;
}

void ServiceMain(DWORD argc, LPWSTR* argv) {
    g_handle = RegisterServiceCtrlHandlerExW(argc ? argv[0] : u"", Handler, nullptr);
    if (!g_handle) return;
    Report(SERVICE_RUNNING);
    if (g_mode == "exit-early") _exit(0);
}

// Polls for the release file (a minute at most), then returns: the last
// thread of the process ends it.
void* WaitForRelease(void*) {
    const std::string release = g_log + ".release";
    for (int i = 0; i < 6000 && access(release.c_str(), F_OK) != 0; ++i) usleep(10000);
    return nullptr;
}

}  // namespace

extern "C" char** environ;

// Written before anything of the service is set up, so every descriptor
// listed came from the starter.
void WriteEnvironment() {
    std::string text;
    for (char** p = environ; *p; ++p) text += std::string(*p) + "\n";
    text += "--\n";
    if (DIR* d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != own) text += std::string(e->d_name) + "\n";
        }
        closedir(d);
    }
    if (FILE* f = std::fopen(g_environ.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--log")) g_log = argv[i + 1];
        else if (!std::strcmp(argv[i], "--mode")) g_mode = argv[i + 1];
        else if (!std::strcmp(argv[i], "--environ")) g_environ = argv[i + 1];
    }
    if (!g_environ.empty()) WriteEnvironment();
    if (g_mode == "linger") {
        // As a killed process whose last threads are still ending.
        if (FILE* f = std::fopen((g_log + ".pid").c_str(), "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
        pthread_t last;
        pthread_create(&last, nullptr, WaitForRelease, nullptr);
        pthread_exit(nullptr);
    }
    int instance = -1;
    if (g_mode == "hold-after-stop") {
        std::string holder;
        instance = zuvo::services::HoldProgramInstance("ZuvoTest Running", "test service", holder);
        if (instance < 0) return 3;
    }
    WCHAR name[] = u"ZuvoTest";
    SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        std::printf("%u\n", static_cast<unsigned>(GetLastError()));
        return 4;
    }
    // Reported stopped; the process ends later, as one that tidies up does.
    if (instance >= 0) {
        WaitForRelease(nullptr);
        close(instance);
    }
    return 0;
}
