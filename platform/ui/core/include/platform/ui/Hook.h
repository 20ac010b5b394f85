// Window-creation hooks: a thread may ask to be told about each window it
// creates before the window's first message (a framework uses this to join
// its objects to windows of classes it does not own). Hooks are per thread
// and only the creation notice is delivered.
#pragma once

#include "platform/ui/UiTypes.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// Hook kinds.
#define WH_CBT 5

// Notice codes of a WH_CBT hook.
#define HCBT_CREATEWND 3

#ifndef ERROR_INVALID_HOOK_HANDLE
#define ERROR_INVALID_HOOK_HANDLE 1404u
#endif
#ifndef ERROR_INVALID_HOOK_FILTER
#define ERROR_INVALID_HOOK_FILTER 1426u
#endif
#ifndef ERROR_INVALID_FILTER_PROC
#define ERROR_INVALID_FILTER_PROC 1427u
#endif

// What HCBT_CREATEWND carries in lParam (wParam is the new window).
struct CBT_CREATEWNDW {
    LPCREATESTRUCTW lpcs;
    HWND hwndInsertAfter;
};
using LPCBT_CREATEWNDW = CBT_CREATEWNDW*;

// Installs `proc` at the head of the calling thread's WH_CBT chain. `threadId`
// must be the calling thread's id: hooks on other threads or on every thread
// (0) are refused with ERROR_INVALID_PARAMETER. `module` is ignored.
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes a notice on to the hooks installed before `hook`; 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
