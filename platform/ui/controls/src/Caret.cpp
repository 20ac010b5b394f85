// The caret: one per thread. Headless windows show nothing of it; its place
// and visibility are kept for the window's owner and for tests.
#include "ControlCommon.h"

namespace {

struct Caret {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    POINT pos{};
    int hidden = 1;  // a new caret is hidden until ShowCaret
};
thread_local Caret t_caret;

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) return FALSE;
    t_caret = Caret{hwnd, width > 0 ? width : GetSystemMetrics(SM_CXBORDER),
                    height > 0 ? height : GetSystemMetrics(SM_CYBORDER), POINT{0, 0}, 1};
    return TRUE;
}

BOOL DestroyCaret() {
    if (!t_caret.hwnd) return FALSE;
    t_caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd)) return FALSE;
    if (t_caret.hidden > 0) --t_caret.hidden;
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd)) return FALSE;
    ++t_caret.hidden;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!t_caret.hwnd) return FALSE;
    t_caret.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = t_caret.pos;
    return TRUE;
}

namespace zuvo::ui {

CaretInfo GetCaretInfo() {
    CaretInfo c;
    c.hwnd = t_caret.hwnd;
    c.visible = t_caret.hwnd && t_caret.hidden == 0;
    c.pos = t_caret.pos;
    c.size = SIZE{t_caret.width, t_caret.height};
    return c;
}

}  // namespace zuvo::ui
