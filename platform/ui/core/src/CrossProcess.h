// Top-level windows seen by the user's other processes: the shared window
// table in the user's folder of the machine root (users/<uid>/windows) and
// the per-process listener that carries messages between processes.
//
// A top-level window's handle comes from the table, so it names one window
// among all of the user's processes; child and message-only windows keep
// handles of their own process's range and stay unseen outside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowSystem.h"

namespace zuvo::ui::xproc {

// What the table tells of a top-level window.
struct WindowInfo {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD thread = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    RECT rect{};
    std::u16string cls;
    std::u16string title;
};

// A handle for a new top-level window of the calling thread, reserved in the
// user's table (the process's listener is running once it returns); 0 when
// the table cannot be used, and the window then stays this process's own.
uintptr_t Reserve();
// Brings the window's row in line with the window (text, style, place, owner,
// raised to the top); nothing for a window without a row.
void Publish(HWND hwnd);
// Writes the rows of this process's windows again where the table lost them
// (a damaged table is rebuilt empty by the next writer).
void Heal();
// Gives the window's row up.
void Remove(HWND hwnd);
// A top-level window of another live process of the user.
bool Lookup(HWND hwnd, WindowInfo* out);
bool IsForeign(HWND hwnd);
// The user's top-level windows, topmost first: this process's own (message-
// only ones left out) in their own order, at the places their rows hold.
std::vector<WindowInfo> TopLevel();
// The same without copies and without asking whether the other processes
// still run (Runs): `visit` sees each window until it returns false.
void ForEachTop(const std::function<bool(const WindowInfo&)>& visit);
// The process that owns another process's window, without asking whether it
// still runs (a message to a process that is gone fails by itself).
bool PostTarget(HWND hwnd, DWORD* pid);
// Whether a process of the user still runs.
bool Runs(DWORD pid);
// Removes this process's sockets from the user's folder: it takes no more
// messages (at its end).
void RemoveSockets();

// Messages to another process's window. Pointer-carrying messages below
// WM_USER are refused with ERROR_MESSAGE_SYNC_ONLY, except that a send
// copies the text of WM_SETTEXT and WM_SETTINGCHANGE and the bytes of
// WM_COPYDATA.
BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A send on its way: Start hands it to the owner process; Finish waits for
// the answer until the deadline (serving what is sent to the calling thread
// meanwhile unless `block`).
struct PendingSend;
std::shared_ptr<PendingSend> Start(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool reply);
bool Finish(const std::shared_ptr<PendingSend>& p, uint64_t deadline, bool block, LRESULT* result);

// State changes asked of the owner thread of another process's window, run
// there without waiting.
enum class Op : uint32_t {
    SetWindowPos = 1,
    ShowWindow = 2,
    SetForegroundWindow = 3,
    DestroyWindow = 4,
    SetFocus = 5,
};
BOOL Call(HWND hwnd, Op op, HWND insertAfter = nullptr, int x = 0, int y = 0, int cx = 0, int cy = 0, UINT flags = 0);

// Sends WM_POWERBROADCAST to this process's top-level windows without
// waiting (the listener's thread must not block on a window).
void NotifyPowerEvent(UINT event);
// Starts watching the real machine's sleep and wake-up (once per process).
void WatchSleep();

}  // namespace zuvo::ui::xproc
