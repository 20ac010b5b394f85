// Focus, activation, capture, mouse tracking, the cursor and the keyboard.
#pragma once

#include "platform/ui/UiTypes.h"
#include "platform/ui/WindowMessages.h"

#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_NONCLIENT 0x00000010u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu

// Virtual keys.
#define VK_LBUTTON 0x01u
#define VK_RBUTTON 0x02u
#define VK_CANCEL 0x03u
#define VK_MBUTTON 0x04u
#define VK_BACK 0x08u
#define VK_TAB 0x09u
#define VK_RETURN 0x0Du
#define VK_SHIFT 0x10u
#define VK_CONTROL 0x11u
#define VK_MENU 0x12u
#define VK_PAUSE 0x13u
#define VK_CAPITAL 0x14u
#define VK_ESCAPE 0x1Bu
#define VK_SPACE 0x20u
#define VK_PRIOR 0x21u
#define VK_NEXT 0x22u
#define VK_END 0x23u
#define VK_HOME 0x24u
#define VK_LEFT 0x25u
#define VK_UP 0x26u
#define VK_RIGHT 0x27u
#define VK_DOWN 0x28u
#define VK_INSERT 0x2Du
#define VK_DELETE 0x2Eu
#define VK_APPS 0x5Du
#define VK_F1 0x70u
#define VK_F2 0x71u
#define VK_F3 0x72u
#define VK_F4 0x73u
#define VK_F5 0x74u
#define VK_F10 0x79u
#define VK_F12 0x7Bu
#define VK_LSHIFT 0xA0u
#define VK_RSHIFT 0xA1u
#define VK_LCONTROL 0xA2u
#define VK_RCONTROL 0xA3u

// System cursors for LoadCursorW with a null instance.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)

// Keyboard focus: a window of the calling thread. Sends WM_KILLFOCUS to the
// window losing it and WM_SETFOCUS to the one gaining it; activates the
// top-level window around it. Returns the previous focus window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Activation of a top-level window of the calling thread: WM_NCACTIVATE,
// WM_ACTIVATE, and WM_ACTIVATEAPP when another thread's window had it.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Joins (or parts) the input of two threads: while joined, SetFocus and
// SetForegroundWindow on a window of the other thread take effect before
// they return, as on the caller's own windows (otherwise a cross-thread
// SetForegroundWindow happens when the owner next takes its messages, and
// a cross-thread SetFocus is refused). FALSE for one thread joined with
// itself, a thread id 0, or parting threads that were not joined.
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach);

// Capture: mouse messages go to the capturing window wherever the mouse
// is. A window that loses it gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// WM_MOUSELEAVE once the mouse leaves the window (TME_LEAVE).
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// System cursors only (a null instance); the current cursor is what
// SetCursor chose last.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The key state as the calling thread's messages have seen it (high bit:
// down; low bit: toggled) and as the keyboard has it now.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// The next (or previous) control with WS_TABSTOP, or in the group of
// `control`, among the visible enabled children of `dialog`.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
