#include "CBaseApp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CLogger.h"
#include "CSharedMem.h"
#include "NGuiGlobals.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/AfxOle.h"
#include "platform/ui/afx/EventSink.h"

namespace {

constexpr unsigned kBaseAppFileId = 229;
constexpr unsigned kMsgMutexNotCreated = 12109;
// The running instance's window handle: 32 bits, little-endian.
constexpr DWORD kHandleBytes = 4;

void TraceMutexNotCreated(const WCHAR* name, DWORD error) {
    // Not a second instance: this start cannot tell, and says so rather than
    // ending as if another one ran.
    std::fprintf(stderr,
                 "zuvo: the object \"%s\" that tells whether the program already runs cannot be made (error %u); "
                 "this start ends\n",
                 zuvo::text::ToUtf8(name).c_str(), static_cast<unsigned>(error));
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kBaseAppFileId, __LINE__, LOG_LEVEL_ERROR, kMsgMutexNotCreated, "%u", error);
}

}  // namespace

const WCHAR* const CBaseApp::APP_MUTEX_NAME = u"Zuvo Running";

CBaseApp::CBaseApp() = default;

CBaseApp::~CBaseApp() = default;

CZuvoString CBaseApp::GetAppClassName() const { return m_AppClassName; }

HANDLE CBaseApp::GetMutex() { return m_hMutex; }

BOOL CBaseApp::InitInstance() {
    CWinApp::InitInstance();
    if (AfxOleInit()) {
        if (COleMessageFilter* filter = AfxOleGetMessageFilter()) {
            filter->EnableBusyDialog(FALSE);
            filter->EnableNotRespondingDialog(FALSE);
        }
    }
    // The embedded browser is a hosted control.
    AfxEnableControlContainer();
    return !IsAlreadyRunning();
}

int CBaseApp::ExitInstance() { return CWinApp::ExitInstance(); }

bool CBaseApp::IsAlreadyRunning() {
    m_hMutex = ::CreateMutexW(nullptr, TRUE, APP_MUTEX_NAME);
    const DWORD error = ::GetLastError();
    if (m_hMutex && error != ERROR_ALREADY_EXISTS) return false;
    // Without a mutex nobody can tell whether another instance runs: this
    // start behaves as a second one.
    if (!m_hMutex) TraceMutexNotCreated(APP_MUTEX_NAME, error);
    if (m_hMutex) ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    BringRunningAppToFocus();
    return true;
}

void CBaseApp::BringRunningAppToFocus() {
    CSharedMem shared;
    if (!shared.Open(m_AppClassName.c_str(), kHandleBytes, false)) return;
    uint8_t bytes[kHandleBytes] = {};
    shared.GetMutex().Lock();
    std::memcpy(bytes, shared.Mem(), kHandleBytes);
    shared.GetMutex().Unlock();
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    const HWND running = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    // Nothing published yet, or a window that is gone (a first instance
    // that crashed), or garbage: nothing to bring forward.
    if (value != 0 && ::IsWindow(running)) {
        ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
        ::SetFocus(running);
        NGuiGlobals::ActivateWindow(running);
    }
    shared.Close();
}
