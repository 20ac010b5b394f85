// Scroll bars: the bars a window's WS_VSCROLL and WS_HSCROLL styles put in
// its non-client area, and the calls that read and set them. The "ScrollBar"
// control (SB_CTL) keeps its own information and answers the SBM_ messages
// these calls send it. A press on a non-client bar is tracked by
// DefWindowProcW in a loop of its own until the button comes up, sending the
// window WM_VSCROLL / WM_HSCROLL.
#pragma once

#include "platform/ui/UiTypes.h"

// Which bar.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// WM_VSCROLL / WM_HSCROLL requests (the low word of wParam).
#define SB_LINEUP 0u
#define SB_LINELEFT 0u
#define SB_LINEDOWN 1u
#define SB_LINERIGHT 1u
#define SB_PAGEUP 2u
#define SB_PAGELEFT 2u
#define SB_PAGEDOWN 3u
#define SB_PAGERIGHT 3u
#define SB_THUMBPOSITION 4u
#define SB_THUMBTRACK 5u
#define SB_TOP 6u
#define SB_LEFT 6u
#define SB_BOTTOM 7u
#define SB_RIGHT 7u
#define SB_ENDSCROLL 8u

// SCROLLINFO members.
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

// EnableScrollBar arrows.
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_LTUP 0x0001u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_RTDN 0x0002u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_BOTH 0x0003u

// The "ScrollBar" control's styles and messages.
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

// ScrollWindowEx flags.
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
#define SW_ERASE 0x0004u

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

struct HRGN__;

// The page is kept within [0, max - min + 1] and the position within
// [min, max - max(page - 1, 0)]. Returns the new position.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
// Returns the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
// Adds or removes WS_VSCROLL / WS_HSCROLL and recomputes the frame.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
// Moves the client area's content: children with SW_SCROLLCHILDREN, and the
// scrolled rectangle is invalidated (erased with SW_ERASE) and drawn again by
// the window rather than copied. `updateRect` receives that rectangle.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN__* updateRegion,
                   LPRECT updateRect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

namespace zuvo::ui {

// The parts of one scroll bar, in the coordinates of the rectangle it was
// laid out in: the two arrow buttons, the track between them and the thumb
// (empty when the bar cannot scroll).
struct ScrollBarParts {
    RECT bar{};
    RECT arrowBack{};     // up or left
    RECT arrowForward{};  // down or right
    RECT thumb{};
    bool vertical = true;
    bool enabled = true;  // the bar can scroll
    UINT disabledArrows = 0;
};
// Lays a bar out in `bar` for the information given.
ScrollBarParts LayOutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info, UINT disabledArrows);
// A window's non-client bar (SB_VERT or SB_HORZ) in window coordinates;
// false when the window has no such bar.
bool GetNonClientScrollBar(HWND hwnd, int bar, ScrollBarParts* parts);
// The position a thumb dragged to `coordinate` (along the bar) stands for.
int ScrollPosFromThumb(const ScrollBarParts& parts, const SCROLLINFO& info, int coordinate, int grabOffset);

}  // namespace zuvo::ui
