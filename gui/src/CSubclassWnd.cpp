#include "CSubclassWnd.h"

#include <exception>

#include "CLogger.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/AfxThreadState.h"
#include "platform/ui/afx/CWnd.h"

namespace {

constexpr unsigned kSubclassFileId = 270;
// A C++ exception left a hook's handling of a message (the message number):
// the message's result is 0.
constexpr unsigned kMsgHookException = 12771;

// The map lives until the process's static objects go; hooks that outlive it
// (static objects of their own) have nothing left to unhook from.
bool s_mapAlive = false;

}  // namespace

LRESULT CSubclassWndMap::HookWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The framework's Default inside a hook answers this message.
    _AFX_THREAD_STATE* state = AfxGetThreadState();
    const MSG saved = state->m_lastSentMsg;
    state->m_lastSentMsg = MSG{hwnd, msg, wParam, lParam, 0, {0, 0}};
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    CSubclassWnd* first = map.Lookup(hwnd);
    LRESULT result = 0;
    if (!first) {
        result = DefWindowProcW(hwnd, msg, wParam, lParam);
    } else if (msg == WM_NCDESTROY || msg == WM_ENDSESSION) {
        // The first hook's saved procedure is the window's own: every hook
        // comes off before the window's procedure sees the message.
        WNDPROC own = first->m_pOldWndProc;
        map.RemoveAll(hwnd);
        if (own) result = CallWindowProcW(own, hwnd, msg, wParam, lParam);
    } else {
        result = first->WindowProc(msg, wParam, lParam);
    }
    state->m_lastSentMsg = saved;
    return result;
}

CSubclassWnd::CSubclassWnd() = default;

CSubclassWnd::~CSubclassWnd() {
    if (m_hWndHooked && s_mapAlive) HookWindow(nullptr);
}

BOOL CSubclassWnd::HookWindow(CWnd* wnd) {
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    if (wnd) {
        HWND hwnd = wnd->GetSafeHwnd();
        if (!hwnd || !::IsWindow(hwnd)) return FALSE;
        if (m_hWndHooked) return m_hWndHooked == hwnd;
        m_hWndHooked = hwnd;
        m_pWndHooked = wnd;
        map.Add(hwnd, this);
        return TRUE;
    }
    // Unhooking a hook that hooks nothing leaves everything as it is.
    if (m_hWndHooked) map.Remove(this);
    m_pOldWndProc = nullptr;
    m_pWndHooked = nullptr;
    m_hWndHooked = nullptr;
    m_pNext = nullptr;
    return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A failure inside the next hook or the window's procedure ends this
    // message with 0 and leaves the hook procedure working; a crash stays a
    // crash.
    try {
        if (m_pNext) return m_pNext->WindowProc(msg, wParam, lParam);
        // Every hook comes off at WM_NCDESTROY, before the window goes: a hook
        // still on its window knows that the window exists.
        if (m_pOldWndProc && m_hWndHooked) return CallWindowProcW(m_pOldWndProc, m_hWndHooked, msg, wParam, lParam);
    } catch (const std::exception&) {
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kSubclassFileId, __LINE__, LOG_LEVEL_ERROR, kMsgHookException, "%u|", msg);
    } catch (...) {
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kSubclassFileId, __LINE__, LOG_LEVEL_ERROR, kMsgHookException, "%u|", msg);
    }
    return 0;
}

void CSubclassWnd::SetNext(CSubclassWnd* next) { m_pNext = next; }

CSubclassWnd* CSubclassWnd::GetNext() const { return m_pNext; }

CWnd* CSubclassWnd::GetHooked() const { return m_pWndHooked; }

// ---- The map ----

CSubclassWndMap::CSubclassWndMap() {
    InitHashTable(kHashSize);
    s_mapAlive = true;
}

CSubclassWndMap::~CSubclassWndMap() { s_mapAlive = false; }

CSubclassWndMap& CSubclassWndMap::GetHookMap() {
    static CSubclassWndMap map;
    return map;
}

CSubclassWnd* CSubclassWndMap::Lookup(HWND hwnd) const {
    // A window's messages come in runs: the last answer is kept until the
    // map changes.
    if (hwnd && hwnd == m_lastWindow) return m_lastHook;
    void* hook = nullptr;
    CSubclassWnd* found = CMapPtrToPtr::Lookup(hwnd, hook) ? static_cast<CSubclassWnd*>(hook) : nullptr;
    m_lastWindow = hwnd;
    m_lastHook = found;
    return found;
}

void CSubclassWndMap::SetFirst(HWND hwnd, CSubclassWnd* hook) {
    m_lastWindow = nullptr;
    if (hook) SetAt(hwnd, hook);
    else RemoveKey(hwnd);
}

void CSubclassWndMap::Add(HWND hwnd, CSubclassWnd* hook) {
    hook->m_pNext = Lookup(hwnd);
    SetFirst(hwnd, hook);
    if (hook->m_pNext) {
        hook->m_pOldWndProc = hook->m_pNext->m_pOldWndProc;
    } else {
        hook->m_pOldWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookWndProc)));
    }
}

void CSubclassWndMap::Remove(CSubclassWnd* hook) {
    HWND hwnd = hook->m_hWndHooked;
    CSubclassWnd* first = Lookup(hwnd);
    if (first == hook) {
        if (hook->m_pNext) {
            SetFirst(hwnd, hook->m_pNext);
        } else {
            SetFirst(hwnd, nullptr);
            if (::IsWindow(hwnd))
                SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_pOldWndProc));
        }
        return;
    }
    for (CSubclassWnd* before = first; before; before = before->m_pNext)
        if (before->m_pNext == hook) {
            before->m_pNext = hook->m_pNext;
            return;
        }
}

void CSubclassWndMap::RemoveAll(HWND hwnd) {
    while (CSubclassWnd* hook = Lookup(hwnd)) hook->HookWindow(nullptr);
}
