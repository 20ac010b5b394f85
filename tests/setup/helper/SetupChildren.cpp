#include "SetupChildren.h"

#include <cstdlib>
#include <fstream>

#include "ChildProcess.h"
#include "platform/Messages.h"
#include "platform/Module.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace {

std::ofstream* g_preinstallerRecord = nullptr;

LRESULT SetupChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_preinstallerRecord && (msg == WM_USER + 3 || msg == WM_USER + 4)) {
        *g_preinstallerRecord << msg << (wParam == 0 && lParam == 0 ? "" : " with parameters") << std::endl;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeSetupChildWindow(const std::string& title) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SetupChildWindowProc;
    wc.lpszClassName = u"ZuvoSetupTestWindow";
    if (!RegisterClassExW(&wc)) return nullptr;
    const std::u16string wide = zuvo::text::Widen(title);
    return CreateWindowExW(0, u"ZuvoSetupTestWindow", wide.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

void MakeFile(const std::string& path) { std::ofstream(path) << "ready\n"; }

// Handles messages until WM_QUIT (true) or the limit (false).
bool PumpUntilQuit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return true;
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

}  // namespace

ZUVO_CHILD_ROLE(setup_probe) {
    if (args.empty()) return 2;
    {
        std::ofstream record(args[0] + ".part");
        // The window system takes the starter's command as it loads.
        const int show = zuvo::ui::StartShowCommand();
        record << "show=" << (show < 0 ? std::string("none") : std::to_string(show)) << "\n";
        for (const std::string& a : args) record << "arg=" << a << "\n";
    }
    // Complete before it is seen.
    std::filesystem::rename(args[0] + ".part", args[0]);
    if (args.size() > 1)
        return zuvo::test::PollUntil([&] { return zuvo::test::FileExists(args[1]); }, std::chrono::minutes(1)) ? 0 : 3;
    return 0;
}

ZUVO_CHILD_ROLE(setup_linger) {
    if (args.empty()) return 2;
    MakeFile(args[0]);
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 3;
}

ZUVO_CHILD_ROLE(setup_window) {
    if (args.size() < 2) return 2;
    HANDLE mutex = nullptr;
    if (args.size() > 2) {
        const std::u16string name = zuvo::text::Widen(args[2]);
        mutex = CreateMutexW(nullptr, TRUE, name.c_str());
        if (!mutex) return 2;
    }
    if (!MakeSetupChildWindow(args[0])) return 2;
    MakeFile(args[1]);
    const bool quit = PumpUntilQuit(std::chrono::minutes(1));
    if (mutex) CloseHandle(mutex);
    return quit ? 0 : 3;
}

ZUVO_CHILD_ROLE(setup_preinstaller) {
    if (args.size() < 2) return 2;
    std::ofstream record(args[1]);
    g_preinstallerRecord = &record;
    if (!MakeSetupChildWindow("ZuvoPreinstaller")) return 2;
    MakeFile(args[0]);
    return PumpUntilQuit(std::chrono::minutes(1)) ? 0 : 3;
}

// "setup_call RECORD LIBRARY EXPORT|pause:PATH...": a host program of the plug-in, as
// the package's runner is one: loads LIBRARY by its path, calls each export
// in turn through the shape the script calls it by and appends
// "EXPORT=<result>" to RECORD (a bool's low byte, "-" for no result).
ZUVO_CHILD_ROLE(setup_call) {
    if (args.size() < 3) return 2;
    const std::u16string path = zuvo::text::Widen(args[1]);
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library) return 4;
    static const char* const kAnswerNothing[] = {"ReadCookies",      "LaunchURLifConnected", "SendUinstallHit",
                                                 "RunZuvo",          "RefreshDesktop",       "AddStartupTask",
                                                 "RemoveStartupTask"};
    static const char* const kAnswerTruth[] = {"IsConnectedToInternet", "SendUrl", "SendUrlBeforeDownload",
                                               "SendUrlAfterDownload"};
    auto among = [](const auto& names, const std::string& name) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& name = args[i];
        // "pause:PATH": makes PATH.reached, then waits until PATH exists.
        if (name.rfind("pause:", 0) == 0) {
            const std::string gate = name.substr(6);
            std::ofstream(gate + ".reached") << "reached\n";
            if (!zuvo::test::PollUntil([&] { return zuvo::test::FileExists(gate); }, std::chrono::minutes(1))) return 6;
            continue;
        }
        FARPROC proc = GetProcAddress(library, name.c_str());
        if (!proc) return 5;
        std::string result;
        if (name == "ExecuteProcessRepair") {
            result = std::to_string(reinterpret_cast<int (*)(const char*, const char*, int)>(proc)("", "", 0));
        } else if (among(kAnswerNothing, name)) {
            reinterpret_cast<void (*)()>(proc)();
            result = "-";
        } else if (among(kAnswerTruth, name)) {
            result = reinterpret_cast<bool (*)()>(proc)() ? "1" : "0";
        } else {
            result = std::to_string(reinterpret_cast<int (*)()>(proc)());
        }
        std::ofstream(args[0], std::ios::app) << name << "=" << result << "\n";
    }
    FreeLibrary(library);
    return 0;
}
