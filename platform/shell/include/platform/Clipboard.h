// The clipboard and the movable memory blocks that carry its data.
//
// There is no display here, so the clipboard holds nothing: opening,
// emptying and closing succeed, and data placed on it is taken over and
// released at once, as if another program had consumed it. Memory blocks are
// real (GlobalAlloc and friends) so that a caller's usual sequence runs.
#pragma once

#include "platform/WinTypes.h"

struct HWND__;
using HWND = HWND__*;
using HGLOBAL = HANDLE;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define CF_TEXT 1u
#define CF_UNICODETEXT 13u

// A block of bytes; null (ERROR_NOT_ENOUGH_MEMORY) when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the block on failure.
HGLOBAL GlobalFree(HGLOBAL block);

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// Takes over the block (the caller must not free it) and returns it; null
// without an open clipboard or without data.
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard();
