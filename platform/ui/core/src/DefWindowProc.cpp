// What a window does with a message its procedure leaves to the system.
#include <algorithm>

#include "WindowSystem.h"
#include "platform/ui/PaintRegion.h"
#include "platform/WinError.h"

using namespace zuvo::ui::detail;

namespace {

RECT ClientFromWindow(HWND hwnd, const RECT& window) {
    DWORD style = 0, ex = 0;
    bool menu = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return window;
        style = w->style, ex = w->exStyle, menu = w->menu != nullptr;
    }
    if (style & WS_MINIMIZE) return RECT{window.left, window.top, window.left, window.top};
    RECT f = FrameFor(style, ex, menu);
    RECT c{window.left + f.left, window.top + f.top, window.right - f.right, window.bottom - f.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

LRESULT HitTest(HWND hwnd, POINT pt) {
    RECT r{}, client{};
    DWORD style = 0, ex = 0;
    bool hasMenu = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return HTNOWHERE;
        r = ScreenRect(*w);
        POINT o = ClientOrigin(*w);
        client = RECT{o.x, o.y, o.x + w->client.right - w->client.left, o.y + w->client.bottom - w->client.top};
        style = w->style, ex = w->exStyle;
        hasMenu = w->menu != nullptr && !(w->style & WS_CHILD);
    }
    if (!PtInRect(&r, pt)) return HTNOWHERE;
    if (PtInRect(&client, pt)) return HTCLIENT;
    if (style & WS_MINIMIZE) return HTCAPTION;
    // The menu bar's band, between the caption and the client area.
    if (hasMenu && pt.y < client.top &&
        pt.y >= client.top - GetSystemMetrics(SM_CYMENU) - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0) &&
        pt.x >= client.left - 2 && pt.x < client.right + 2)
        return HTMENU;
    if ((style & WS_VSCROLL) && pt.x >= client.right && pt.y >= client.top && pt.y < client.bottom) return HTVSCROLL;
    if ((style & WS_HSCROLL) && pt.y >= client.bottom && pt.x >= client.left && pt.x < client.right) return HTHSCROLL;
    RECT f = FrameFor(style & ~(WS_VSCROLL | WS_HSCROLL), ex, false);
    int edge = f.left;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int captionTop = r.top + edge;
        int captionBottom = captionTop + ((ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                                  : GetSystemMetrics(SM_CYCAPTION));
        if (pt.y >= captionTop && pt.y < captionBottom && pt.x >= r.left + edge && pt.x < r.right - edge) {
            int button = captionBottom - captionTop;
            if ((style & WS_SYSMENU) && pt.x >= r.right - edge - button) return HTCLOSE;
            return HTCAPTION;
        }
    }
    if (style & WS_THICKFRAME) {
        const int corner = GetSystemMetrics(SM_CYCAPTION);
        bool left = pt.x < r.left + edge, right = pt.x >= r.right - edge;
        bool top = pt.y < r.top + edge, bottom = pt.y >= r.bottom - edge;
        bool nearLeft = pt.x < r.left + corner, nearRight = pt.x >= r.right - corner;
        bool nearTop = pt.y < r.top + corner, nearBottom = pt.y >= r.bottom - corner;
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}

HCURSOR CursorForHit(int ht) {
    switch (ht) {
    case HTLEFT:
    case HTRIGHT: return LoadCursorW(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursorW(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursorW(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursorW(nullptr, IDC_SIZENESW);
    default: return LoadCursorW(nullptr, IDC_ARROW);
    }
}

HWND ParentOf(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w && (w->style & WS_CHILD) ? w->parent : nullptr;
}

// Where a move or size drag starts: a press on the caption or a border
// carries its screen point (a press's WM_NCLBUTTONDOWN passes it on); a move
// asked otherwise (the window menu's) starts where the cursor is.
POINT DragOrigin(WPARAM command, LPARAM lParam) {
    if ((command & 0xFFF0u) == SC_SIZE || (command & 0x000Fu) == HTCAPTION)
        return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT cursor{};
    GetCursorPos(&cursor);
    return cursor;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            Guard g(S().lock);
            if (Wnd* w = Find(hwnd)) w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_NCCALCSIZE:
        if (!lParam) return 0;
        if (wParam) {
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            p->rgrc[0] = ClientFromWindow(hwnd, p->rgrc[0]);
        } else {
            auto* r = reinterpret_cast<RECT*>(lParam);
            *r = ClientFromWindow(hwnd, *r);
        }
        return 0;
    case WM_NCHITTEST: return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR: {
        if (HWND p = ParentOf(hwnd))
            if (SendMessageW(p, WM_SETCURSOR, wParam, lParam)) return TRUE;
        int ht = static_cast<SHORT>(LOWORD(lParam));
        if (ht == HTCLIENT) {
            HCURSOR c = nullptr;
            {
                Guard g(S().lock);
                if (Wnd* w = Find(hwnd)) c = w->cls->wc.hCursor;
            }
            if (c) SetCursor(c);
            return c ? TRUE : FALSE;
        }
        if (ht == HTERROR) return FALSE;
        SetCursor(CursorForHit(ht));
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        if (HWND p = ParentOf(hwnd))
            if (LRESULT r = SendMessageW(p, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        return MA_ACTIVATE;
    case WM_RBUTTONUP: {
        // The right button's release asks the window (and through it its
        // parents) for a context menu at the screen point of the release.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_NCRBUTTONUP: SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam); return 0;
    case WM_KEYUP:
        // The menu key's release asks for the context menu from the
        // keyboard: no point, (-1, -1).
        if (wParam == VK_APPS) SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        if (HWND p = ParentOf(hwnd)) return SendMessageW(p, msg, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT &&
            (GetWindowLongPtrW(hwnd, GWL_STYLE) & static_cast<LONG_PTR>(WS_THICKFRAME)))
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + WMSZ_LEFT), lParam);
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            TrackNonClientScrollBar(hwnd, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (wParam == HTMENU)
            if (auto press = zuvo::ui::GetMenuBarHooks().press)
                if (HMENU menu = GetMenu(hwnd)) press(hwnd, menu, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONUP:
        if (wParam == HTCLOSE) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
            if (style & WS_MAXIMIZEBOX)
                SendMessageW(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0u) {
        case SC_MOVE: StartCaptionDrag(hwnd, DragOrigin(wParam, lParam)); return 0;
        case SC_SIZE: StartSizeDrag(hwnd, static_cast<UINT>(wParam & 0x000Fu), DragOrigin(wParam, lParam)); return 0;
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_KEYMENU: {
            // The menu bar of the window (or of its top-level window) from the keyboard.
            HWND top = GetAncestor(hwnd, GA_ROOT);
            HMENU menu = top ? GetMenu(top) : nullptr;
            auto key = zuvo::ui::GetMenuBarHooks().key;
            if (menu && key) key(top, menu, static_cast<WCHAR>(lParam));
            return 0;
        }
        default: return 0;
        }
    case WM_SYSCHAR:
        // Alt+letter: the menu bar's item that marks the letter.
        if (HWND top = GetAncestor(hwnd, GA_ROOT); top && GetMenu(top) && wParam > u' ')
            SendMessageW(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10) {
            // Shift+F10 is the keyboard's context menu, F10 alone the menu bar.
            if (GetKeyState(VK_SHIFT) & 0x8000)
                SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
            else if (HWND top = GetAncestor(hwnd, GA_ROOT); top && GetMenu(top))
                SendMessageW(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: {
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            if (!w) return FALSE;
            w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        }
        InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        NotifyChanged(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0) return 0;
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return 0;
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(w->text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp) return 0;
        RECT client{};
        DWORD style = 0;
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            if (!w) return 0;
            client = w->client;
            style = w->style;
        }
        if (!(wp->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
            WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                          : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE: InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN); return TRUE;
    case WM_CANCELMODE: {
        bool dragging = false;
        {
            Guard g(S().lock);
            dragging = S().dragging == hwnd;
        }
        if (dragging) EndCaptionDrag();
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    }
    case WM_SETREDRAW: {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) w->redraw = wParam != 0;
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: {
        LRESULT (*hook)(HWND, HDC) = nullptr;
        {
            Guard g(S().lock);
            hook = S().paintHooks.eraseBackground;
        }
        return hook ? hook(hwnd, reinterpret_cast<HDC>(wParam)) : 0;
    }
    case WM_NCPAINT: {
        void (*hook)(HWND) = nullptr;
        {
            Guard g(S().lock);
            hook = S().paintHooks.nonClientPaint;
        }
        if (hook) hook(hwnd);
        return 0;
    }
    case WM_PAINT: {
        void (*hook)(HWND) = nullptr;
        {
            Guard g(S().lock);
            hook = S().paintHooks.defaultPaint;
        }
        if (hook) hook(hwnd);
        else zuvo::ui::TakeUpdateState(hwnd);
        return 0;
    }
    case WM_SETICON: {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w || wParam > ICON_BIG) return 0;
        HICON old = w->icons[wParam];
        w->icons[wParam] = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        return w && wParam <= ICON_BIG ? reinterpret_cast<LRESULT>(w->icons[wParam]) : 0;
    }
    case WM_QUERYDRAGICON: {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        return w ? reinterpret_cast<LRESULT>(w->cls->wc.hIcon) : 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}
