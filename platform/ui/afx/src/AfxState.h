// The framework's per-thread and process-wide records.
#pragma once

#include <unordered_map>

#include "platform/ui/afx/AfxThreadState.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWnd.h"

namespace zuvo::afx {

// m_lastSentMsg (public): the message the innermost WindowProc handles.
struct ThreadState : _AFX_THREAD_STATE {
    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    ~ThreadState();

    CWnd* creating = nullptr;      // the object waiting for its window's first message
    HWND joined = nullptr;         // the window the creation hook joined `creating` to
    HHOOK creationHook = nullptr;  // installed while any CreateEx of the thread runs
    int creationDepth = 0;
    std::unordered_map<HWND, CWnd*> temporaries;
    int waitCursorCount = 0;
    // The thread's tooltip control for windows with tooltips on, the window
    // and the tool it holds now (-1: none).
    HWND toolTip = nullptr;
    HWND toolOwner = nullptr;
    INT_PTR toolHit = -1;
    HWND toolHwnd = nullptr;
    UINT_PTR toolId = 0;
    HCURSOR cursorBeforeWait = nullptr;
};

ThreadState& State();
// The framework object of the calling thread. Kept apart from the rest so
// that it may be read while the program's static objects are destroyed.
CWinThread*& CurrentThread();
// Deletes the temporary window objects of one thread.
void DeleteTemporaries(ThreadState& state);

// Windows joined to an object for good (any thread may look them up).
bool MapPermanent(HWND hwnd, CWnd* wnd);
void UnmapPermanent(HWND hwnd, CWnd* wnd);
CWnd* LookupPermanent(HWND hwnd);

CWinApp*& App();

// Runs `make` (which makes one window) with the creation hook that joins
// `wnd` to the window before its first message. Null when nothing was made.
HWND CreateJoined(CWnd* wnd, HWND (*make)(void* context), void* context);

}  // namespace zuvo::afx
