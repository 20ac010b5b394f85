// The window system's paint bookkeeping as the drawing layer needs it to
// build BeginPaint/EndPaint and window device contexts. Not for the
// product's own code.
#pragma once

#include <vector>

#include "platform/ui/UiTypes.h"

namespace zuvo::ui {

struct UpdateState {
    std::vector<RECT> rects;  // client coordinates, not overlapping
    bool erase = false;       // the background must be erased before drawing
    bool internalPaint = false;
    bool frame = false;  // the frame must be drawn again (WM_NCPAINT pending)
};

// The window's update region and erase flag; false for a bad window.
bool GetUpdateState(HWND hwnd, UpdateState* out);
// Empties the update region and clears the erase flag, as BeginPaint does.
// Returns the state it had.
UpdateState TakeUpdateState(HWND hwnd);
// Whether drawing to the window shows (visible and WM_SETREDRAW not off).
bool IsDrawable(HWND hwnd);
// The client area's origin in screen coordinates and size (for clipping).
bool GetClientScreenRect(HWND hwnd, RECT* out);

// Hooks the drawing layer installs: erasing a background with the class
// brush (DefWindowProcW's WM_ERASEBKGND, returning nonzero when erased),
// DefWindowProcW's WM_PAINT (BeginPaint + EndPaint) and erasing at once.
// Without them, erasing does nothing and WM_PAINT just validates. The frame
// (WM_NCPAINT) is sent by the window system before WM_PAINT is produced.
struct PaintHooks {
    LRESULT (*eraseBackground)(HWND hwnd, HDC dc) = nullptr;
    void (*defaultPaint)(HWND hwnd) = nullptr;
    // Sends WM_ERASEBKGND with a device context of the window now (for
    // RedrawWindow's RDW_ERASENOW and GetUpdateRect's erase).
    void (*eraseNow)(HWND hwnd) = nullptr;
    // DefWindowProc's WM_NCPAINT: draws the frame, caption and edges.
    void (*nonClientPaint)(HWND hwnd) = nullptr;
};
void SetPaintHooks(const PaintHooks& hooks);

// The menu bar of a top-level window, served by the menus' library: drawing
// its items in the band WM_NCPAINT leaves for it (window coordinates), and a
// press in it (screen coordinates) that opens the item's popup.
struct MenuBarHooks {
    void (*paint)(HWND hwnd, HMENU menu, HDC dc, const RECT& band) = nullptr;
    void (*press)(HWND hwnd, HMENU menu, POINT screen) = nullptr;
    // From the keyboard (SC_KEYMENU): the popup of the item that marks `ch`
    // with '&', or the first popup for 0 (F10). False when no item takes it.
    bool (*key)(HWND hwnd, HMENU menu, WCHAR ch) = nullptr;
};
void SetMenuBarHooks(const MenuBarHooks& hooks);
MenuBarHooks GetMenuBarHooks();

// The class background of a window (GetClassLongPtr's HBRUSH): a real brush
// or a system colour index + 1.
HBRUSH ClassBackground(HWND hwnd);
// Whether the brush is a system-colour brush (GetSysColorBrush or a class
// background given as COLOR_x + 1), and which colour.
bool IsSysColorBrush(HBRUSH brush, int* colorIndex);

}  // namespace zuvo::ui
