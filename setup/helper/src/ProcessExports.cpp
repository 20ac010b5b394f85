// Starting programs for the script, the desktop application, the package's
// pre-installer window and the operating system's version.
#include <memory>
#include <mutex>
#include <string>

#include "AnsiText.h"
#include "HelperExports.h"
#include "SetupLog.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/SystemInfo.h"
#include "platform/ui/ShellExecuteEx.h"
#include "platform/ui/Window.h"

namespace {

// A file or parameter text the script may hand over, in characters: a
// longer one is refused rather than cut, since a cut path can name another
// program.
constexpr size_t kMaxStartText = 259;
constexpr DWORD kLastProcessWaitMs = 100;
constexpr const WCHAR* kPreinstallerTitle = u"ZuvoPreinstaller";
constexpr UINT kHidePreinstaller = WM_USER + 3;
constexpr UINT kFinishPreinstaller = WM_USER + 4;
constexpr const WCHAR* kDesktopFallback = u"C:/Program Files/Zuvo/Zuvo.exe";

// The script's show modes: 0 shown, 1 maximised, 2 hidden, anything else shown.
int ShowCommand(int mode) {
    switch (mode) {
    case 1: return SW_SHOWMAXIMIZED;
    case 2: return SW_HIDE;
    default: return SW_SHOW;
    }
}

// The two texts of a start, or false (logged) when one is too long.
bool StartTexts(const char* export_, const char* file, const char* parameters, std::u16string& wideFile,
                std::u16string& wideParameters) {
    wideFile = helper::FromAnsi(file);
    wideParameters = helper::FromAnsi(parameters);
    if (wideFile.size() > kMaxStartText || wideParameters.size() > kMaxStartText) {
        helper::Log(u"%S: file or parameters longer than %u characters, nothing started", export_,
                    static_cast<unsigned>(kMaxStartText));
        return false;
    }
    return true;
}

// The process of the latest ExecuteProcessEx, kept until the next one or
// the library's unload.
class LastProcess {
public:
    ~LastProcess() { Replace(nullptr); }
    void Replace(HANDLE process) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_process) CloseHandle(m_process);
        m_process = process;
    }
    bool Finished() {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_process || WaitForSingleObject(m_process, kLastProcessWaitMs) != WAIT_TIMEOUT;
    }

private:
    std::mutex m_lock;
    HANDLE m_process = nullptr;
};

LastProcess& TheLastProcess() {
    static LastProcess last;
    return last;
}

int PostToPreinstaller(UINT message) {
    HWND window = FindWindowW(nullptr, kPreinstallerTitle);
    if (!window) return 0;
    return PostMessageW(window, message, 0, 0) ? 1 : 0;
}

}  // namespace

extern "C" {

int ExecuteProcess(const char* file, const char* parameters, int showMode) {
    std::u16string wideFile, wideParameters;
    if (!StartTexts("ExecuteProcess", file, parameters, wideFile, wideParameters)) return 0;
    ShellExecuteW(nullptr, u"open", wideFile.c_str(), wideParameters.c_str(), nullptr, ShowCommand(showMode));
    return 0;
}

int ExecuteProcessEx(const char* file, const char* parameters, int showMode) {
    std::u16string wideFile, wideParameters;
    if (!StartTexts("ExecuteProcessEx", file, parameters, wideFile, wideParameters)) return 0;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = wideFile.c_str();
    info.lpParameters = wideParameters.c_str();
    info.nShow = ShowCommand(showMode);
    if (!ShellExecuteExW(&info)) info.hProcess = nullptr;
    TheLastProcess().Replace(info.hProcess);
    return 0;
}

int IsLastProcessFinished() { return TheLastProcess().Finished() ? 1 : 0; }

int IsWindowsVista() {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return 0;
    return version.dwMajorVersion > 5 ? 1 : 0;
}

void RunZuvo() {
    WCHAR folder[MAX_PATH] = {};
    std::u16string program;
    if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        program = std::u16string(folder) + u"\\Zuvo\\" + u"Zuvo.exe";
    else program = kDesktopFallback;
    ShellExecuteW(nullptr, u"open", program.c_str(), nullptr, nullptr, SW_SHOW);
}

int HidePreinstaller() { return PostToPreinstaller(kHidePreinstaller); }

int FinishPreinstaller() { return PostToPreinstaller(kFinishPreinstaller); }

void RefreshDesktop() {}

}  // extern "C"
