// "Static": text, icons, bitmaps, owner-drawn and etched statics. A static
// lets the mouse through to what lies under it unless it has SS_NOTIFY.
#include "ControlCommon.h"

namespace zuvo::controls {

namespace {

// Paints a static control according to its style type and answers the messages that set its font,
// image and text. StaticProc keeps a StaticRecord per window from WM_NCCREATE to WM_NCDESTROY;
// WM_CREATE may fill in an image named by the window text, and PaintStatic reads the record at
// each WM_PAINT. Fonts and images set by the program are only borrowed, and the one object deleted
// here is a bitmap the control loaded itself.
struct StaticRecord {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
    // The bitmap the static loaded itself from its window text: its own, so
    // it goes with the window unless STM_SETIMAGE handed it to the caller.
    HANDLE ownBitmap = nullptr;
};

void PaintStatic(HWND hwnd, HDC dc) {
    StaticRecord* r = RecordOf<StaticRecord>(hwnd);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const DWORD style = StyleOf(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    // The parent draws everything, so no brush is asked for and nothing is filled beforehand.
    if (type == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{ODT_STATIC,
                           static_cast<UINT>(GetDlgCtrlID(hwnd)),
                           0,
                           ODA_DRAWENTIRE,
                           IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED,
                           hwnd,
                           dc,
                           rc,
                           0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (type == SS_ETCHEDHORZ) {
        // Just a 2-pixel line at the top is drawn, whatever the window's height; the rest is left
        // untouched.
        RECT line{rc.left, rc.top, rc.right, rc.top + 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (type == SS_ICON || type == SS_BITMAP) {
        // Filled even when there is no image, because WM_ERASEBKGND leaves the background to this
        // function.
        if (brush) FillRect(dc, &rc, brush);
        if (!r->image) return;
        if (type == SS_ICON) {
            SIZE s{};
            GetIconSize(reinterpret_cast<HICON>(r->image), s);
            // A 32-pixel icon in a client width of 100 starts at (100 - 32) / 2 = 34. An image
            // larger than the window gets a negative start and is cut on both sides.
            int x = (style & SS_CENTERIMAGE) ? (rc.right - s.cx) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (rc.bottom - s.cy) / 2 : 0;
            DrawIconEx(dc, x, y, reinterpret_cast<HICON>(r->image), 0, 0, 0, nullptr, DI_NORMAL);
        } else {
            BITMAP bm{};
            GetObjectW(r->image, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, r->image);
            int x = (style & SS_CENTERIMAGE) ? (rc.right - bm.bmWidth) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (rc.bottom - bm.bmHeight) / 2 : 0;
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            // The bitmap has to be selected out again, since one still held by a device context
            // can't be deleted or selected into another.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    // Other style types paint nothing at all, not even a background.
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return;
    if (brush) FillRect(dc, &rc, brush);
    HGDIOBJ oldFont = SelectObject(dc, FontOr(r->font));
    // Comes after ControlColor, so grey replaces whatever text colour the parent chose.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_EXPANDTABS;
    // SS_LEFTNOWORDWRAP matches none of these and gets no word breaking.
    if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFT) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    std::u16string text = WindowText(hwnd);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    SelectObject(dc, oldFont);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) MakeRecord<StaticRecord>(hwnd);
    StaticRecord* r = RecordOf<StaticRecord>(hwnd);
    if (!r) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const DWORD type = StyleOf(hwnd) & SS_TYPEMASK;
    switch (msg) {
    case WM_NCDESTROY:
        // Null if nothing was loaded, or if the caller has received the bitmap through
        // STM_SETIMAGE and must delete it.
        if (r->ownBitmap) DeleteObject(r->ownBitmap);
        DropRecord<StaticRecord>(hwnd);
        return 0;
    case WM_CREATE: {
        // An icon or a bitmap named by the window text in the creating module.
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A template names it by number as 0xFFFF and the number.
        if (cs && cs->lpszName && (type == SS_ICON || type == SS_BITMAP)) {
            // The words 0xFFFF, 101 mean resource number 101; anything else is taken as a resource
            // name.
            const bool ordinal = cs->lpszName[0] == 0xFFFF;
            LPCWSTR name = ordinal ? MAKEINTRESOURCEW(cs->lpszName[1]) : cs->lpszName;
            // Only the bitmap is noted as the control's own. LoadIconW gives a shared icon, which
            // must not be destroyed.
            if (type == SS_ICON) r->image = LoadIconW(cs->hInstance, name), r->imageType = IMAGE_ICON;
            else r->image = r->ownBitmap = LoadBitmapW(cs->hInstance, name), r->imageType = IMAGE_BITMAP;
            if (ordinal) DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        }
        return 0;
    }
    case WM_NCHITTEST:
        if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        // With SS_NOTIFY the hit test below is left to the default, so clicks arrive here and go
        // on to the parent.
        if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintStatic(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        UINT imageType = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
        HANDLE image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        // The previous image is handed back only if it is of the kind being set. Setting an icon
        // over a bitmap returns null, and a bitmap the control owns then stays with it until
        // WM_NCDESTROY.
        HANDLE old = r->imageType == imageType ? r->image : nullptr;
        // Returning the bitmap passes it to the caller, so the control must forget it or it would
        // be deleted twice.
        if (old && old == r->ownBitmap) r->ownBitmap = nullptr;
        r->image = image;
        r->imageType = imageType;
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return r->imageType == wParam ? reinterpret_cast<LRESULT>(r->image) : 0;
    case STM_GETICON: return r->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(r->image) : 0;
    case WM_SETTEXT: {
        // The default handler stores the text first, so the repaint reads the new one.
        LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
