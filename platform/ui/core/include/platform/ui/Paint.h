// Invalidation. Each window keeps an update region (the part that must be
// drawn again) and whether its background must be erased first; while the
// region is not empty the owner thread's GetMessageW produces one WM_PAINT
// for it when no other message waits. BeginPaint (in the drawing layer)
// validates it.
#pragma once

#include "platform/ui/UiTypes.h"

#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// `rect` in client coordinates; null for the whole client area.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
// The bounding box of the update region (client coordinates); whether it is
// not empty. With `erase` set, erases the background first (WM_ERASEBKGND).
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window has an update region.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void* region, UINT flags);
