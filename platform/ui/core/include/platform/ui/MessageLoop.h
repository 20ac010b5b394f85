// Sending, timers and waits on top of the per-thread queues of
// platform/Messages.h (PostMessageW, GetMessageW, PeekMessageW,
// DispatchMessageW and PostQuitMessage live there and serve real windows).
//
// What GetMessageW and PeekMessageW return, in order: messages other threads
// sent (handled inside the call, never returned), posted and input messages
// in arrival order, WM_QUIT, WM_PAINT for a window with an update region,
// WM_TIMER for a timer that is due.
#pragma once

#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/WindowMessages.h"

#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008u

// Queue-status kinds for MsgWaitForMultipleObjects.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// Same thread: calls the window procedure directly. Another thread: queues
// the message for the owner thread and blocks until it is handled, while
// still handling what other threads send to the caller's own windows, so
// two threads that send to each other do not deadlock. Returns 0 (and
// ERROR_INVALID_WINDOW_HANDLE) for a bad window.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessageW, but gives up after `timeoutMs` (time-scaled) when the
// owner has not answered, returning 0 with ERROR_TIMEOUT. The result goes
// to `result` when not null. Returns nonzero on success.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            PDWORD_PTR result);
// Queues the message for another thread's window without waiting; calls it
// directly for the caller's own window.
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether the message being handled was sent by another thread.
BOOL InSendMessage();
// Posts WM_CHAR for a WM_KEYDOWN of a key that makes a character.
BOOL TranslateMessage(const MSG* msg);

// Timers: WM_TIMER for the window (or, with a null window, for the calling
// thread with an id of its own) every `elapseMs` (time-scaled), queued on
// the thread that set it. A TIMERPROC is called by DispatchMessageW instead
// of the window procedure. At most one WM_TIMER per timer waits at a time.
// Setting an existing id of the window replaces its period.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Waits for one of the handles or for a message of the kinds in `wakeMask`
// in the calling thread's queue (then returns WAIT_OBJECT_0 + count).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask);
// Blocks until the calling thread has a message.
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
DWORD GetMessagePos();
LONG GetMessageTime();

namespace zuvo::ui {

// One timer of a thread's table: its window (null: the thread's own), id
// and period.
struct ThreadTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT periodMs = 0;
};
// The timers the calling thread has set now, in the order they were set:
// what wakes it while nothing else happens.
std::vector<ThreadTimer> ThreadTimers();

}  // namespace zuvo::ui
