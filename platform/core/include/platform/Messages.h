// Window messages without a display: a message queue per thread, window
// handles that name a thread's queue, posting from any thread, and the
// message loop (GetMessageW, PeekMessageW, DispatchMessageW). The UI layer
// builds real windows on these same queues and handles; here a window is
// just a handle with a window procedure, so that a service or a test can own
// a "window" that receives posted messages.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

struct HWND__;
using HWND = HWND__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

#define WM_NULL 0x0000u
#define WM_QUIT 0x0012u
#define WM_TIMER 0x0113u
#define WM_USER 0x0400u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// How many posted messages one queue holds; a post beyond fails with
// ERROR_NOT_ENOUGH_QUOTA, as on the product's platform.
#define ZUVO_POSTED_MESSAGE_LIMIT 10000u

// Posts to the queue of the window's thread. A null window posts to the
// calling thread's own queue, as PostThreadMessageW to itself would.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fails with ERROR_INVALID_THREAD_ID when the thread has no message queue
// yet: a thread gets one with its first PeekMessageW or GetMessageW, or when
// it makes a window.
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Waits for a message of the calling thread's queue within the filter: a
// window (its messages only), (HWND)-1 (thread messages only) or null (all);
// a message range, 0 and 0 for all. WM_QUIT passes every filter and comes
// only when no other message waits. Returns 0 for WM_QUIT, -1 for a bad
// window handle, otherwise nonzero.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Calls the window procedure of the message's window; 0 for a thread message.
LRESULT DispatchMessageW(const MSG* msg);
// Asks the calling thread's message loop to end: its next GetMessageW
// returns WM_QUIT with the exit code once the queue holds nothing else.
void PostQuitMessage(int exitCode);
BOOL IsWindow(HWND hwnd);

namespace zuvo::msg {

// A window handle owned by the calling thread: what is posted to it joins
// that thread's queue and DispatchMessageW hands it to `proc`. `data` is the
// owner's own record of the window (the UI layer keeps its window there).
// The window goes when it is destroyed or when its thread ends.
// `value` gives the handle a value chosen by the caller (the window system
// takes top-level handles from the user's shared window table); 0 takes the
// next one of this process's own range, which stays below kSharedHandleBase.
HWND CreateWindowHandle(WNDPROC proc, void* data = nullptr, uintptr_t value = 0);
// Handles from here on are shared by the user's processes; below it they are
// this process's own.
inline constexpr uintptr_t kSharedHandleBase = 0x40000000u;
// Removes the window and the messages still queued for it; false for a
// handle that is not a window (ERROR_INVALID_WINDOW_HANDLE) or one that
// another thread owns (ERROR_ACCESS_DENIED).
bool DestroyWindowHandle(HWND hwnd);
void* WindowData(HWND hwnd);
// Replaces the window procedure; returns the previous one (null for a bad handle).
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
// The thread that owns the window, 0 for a bad handle.
DWORD WindowThread(HWND hwnd);
// A descriptor of the calling thread's queue (made if needed) for waits that
// mix the queue with other objects in one poll(): it is readable while
// messages that the thread has not yet looked at (with GetMessageW or
// PeekMessageW) wait, or a quit request. The queue owns it.
int QueueFd();

// What the window system adds to the message loop of every thread. Each
// hook runs on the queue's owner thread without the queue's lock held.
struct QueueHooks {
    // Handles what other threads sent to the thread's windows; true when it
    // handled anything. Runs at the start of every look at the queue.
    bool (*serveSent)() = nullptr;
    // A message made on demand (WM_PAINT, WM_TIMER) within the filter, asked
    // for only when no posted message matches and no quit request waits.
    bool (*synthesize)(MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) = nullptr;
    // Monotonic real milliseconds at which a made message within the filter
    // next falls due (UINT64_MAX for none): a waiting GetMessageW wakes then.
    uint64_t (*nextDue)(HWND hwnd, UINT filterMin, UINT filterMax) = nullptr;
    // DispatchMessageW of WM_TIMER carrying a timer procedure: true (and the
    // result) when the hook handled it.
    bool (*dispatchTimer)(const MSG* msg, LRESULT* result) = nullptr;
    // A message the owner thread has just taken out of its queue (the
    // window system keeps the key state as the thread's messages show it).
    void (*retrieved)(const MSG* msg) = nullptr;
    // PostMessageW to HWND_BROADCAST.
    BOOL (*postBroadcast)(UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
    // PostMessageW and IsWindow for a handle that no thread of this process
    // owns: the window may belong to another process of the user.
    BOOL (*postForeign)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
    bool (*isForeignWindow)(HWND hwnd) = nullptr;
};
// Installed once, by the window system as it loads.
void SetQueueHooks(const QueueHooks& hooks);
// Makes the thread's waiting GetMessageW (and its QueueFd) look at the queue
// again, so that it runs the hooks; false when the thread has no queue.
bool WakeThread(DWORD threadId);
// A thread's queue as another thread may hold it, to wake it without looking
// the thread up each time; it stays valid (waking nobody) after the thread ends.
struct QueueHandle {
protected:
    ~QueueHandle() = default;
};
// The calling thread's queue, made on first use.
std::shared_ptr<QueueHandle> CurrentQueueHandle();
// WakeThread for a queue already found.
void WakeQueue(QueueHandle& queue);
// Puts a message at the front of the calling thread's own queue, to be
// retrieved next (TranslateMessage's characters come before later keys).
void PostToFront(const MSG& msg);

}  // namespace zuvo::msg
