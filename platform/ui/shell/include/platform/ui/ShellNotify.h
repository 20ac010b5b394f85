// The notification-area icon (Shell_NotifyIconW). Icons are keyed by the
// owner window and its id; what the user does with one reaches the owner as
// its callback message, posted to the owner's thread (wParam the id, lParam
// the mouse or balloon message). Where the icon is shown is the tray host's
// business (platform/ui/TrayHost.h).
#pragma once

#include "platform/Guid.h"
#include "platform/ui/UiTypes.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_STATE 0x00000008u
#define NIF_INFO 0x00000010u

#define NIIF_NONE 0x00000000u
#define NIIF_INFO 0x00000001u
#define NIIF_WARNING 0x00000002u
#define NIIF_ERROR 0x00000003u

// Balloon events, in the callback message's lParam.
#define NIN_BALLOONSHOW (WM_USER + 2)
#define NIN_BALLOONHIDE (WM_USER + 3)
#define NIN_BALLOONTIMEOUT (WM_USER + 4)
#define NIN_BALLOONUSERCLICK (WM_USER + 5)

// Posted to the owner of every icon the tray lost when the tray is back
// (the task bar was re-created): the owner adds its icon again. A number
// of the registered-message range, the same in every process.
#define WM_TASKBAR_CREATED 0xC0F0u

// The record in the Win32 field order. cbSize names how much of it the
// caller filled: sizeof, or one of the Win32 record sizes of 32-bit
// Windows (152: the tip of 64 characters only; 936: with the balloon; 952:
// with guidItem; 956: with hBalloonIcon). Fields past that are not read.
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// The Win32 record sizes cbSize may hold.
#define NOTIFYICONDATAW_V1_SIZE 152u
#define NOTIFYICONDATAW_V2_SIZE 936u
#define NOTIFYICONDATAW_V3_SIZE 952u
#define NOTIFYICONDATAW_V4_SIZE 956u

// NIM_ADD of an icon that exists, NIM_MODIFY or NIM_DELETE of one that does
// not, an unknown cbSize or a null window: FALSE. Texts are cut at their
// fields' lengths (127, 255 and 63 characters).
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
