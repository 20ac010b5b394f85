// The framework's device contexts: CDC over any DC handle, and the DCs of a
// window's paint (CPaintDC), client area (CClientDC) and whole window
// (CWindowDC). Windows are taken as any framework window class that gives
// GetSafeHwnd(), and texts as raw wide strings or any string class that gives
// GetString() and GetLength().
#pragma once

#include <cstddef>

#include "platform/ui/CGdiObject.h"

// Holds one DC handle and forwards most drawing, clipping, blit and text calls to the drawing
// layer's global functions of the same name. The leading :: on those calls matters, since inside
// the class the plain name would find the member instead. Colours, modes, clipping and selected
// objects are state of the DC itself, so they last from call to call and show through other
// wrappers of the same handle. The window DC classes turn a window into an HWND in a public
// template constructor and pass it to a private one.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    // The inline getters below, such as GetDeviceCaps and GetTextMetrics, read m_hDC and not this
    // handle.
    HDC m_hAttribDC = nullptr;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hdc);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* dc);
    // A wrapper of a DC owned elsewhere, kept for the thread until
    // DeleteTempMap.
    static CDC* FromHandle(HDC hdc);
    // Pointers from FromHandle dangle after this call, so code that must remember a DC for longer
    // should keep its HDC.
    static void DeleteTempMap();

    // Selection returns the wrapper of the object that was selected before.
    CPen* SelectObject(CPen* pen);
    // Select the previous object again before the new one's wrapper is destroyed: its destructor
    // calls DeleteObject, and a GDI object must not be deleted while a DC has it selected.
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // Gives an int and not a wrapper, so there is no previous object to put back.
    int SelectObject(CRgn* region);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, and brings back the selected objects, colours, modes,
    // origin and clipping together.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    POINT SetViewportOrg(int x, int y);
    POINT SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    POINT GetViewportOrg() const;
    POINT OffsetViewportOrg(int dx, int dy);
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
        // A null src is passed on as a null DC, which suits only operations that read no source,
        // such as PATCOPY, DSTINVERT or BLACKNESS.
        return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                    DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                            rop);
    }
    // The mode belongs to the DC drawn to, so set it on the destination of StretchBlt, not on src.
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
    BOOL AlphaBlend(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                    BLENDFUNCTION blend) {
        return ::AlphaBlend(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                            blend);
    }
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                        UINT transparent) {
        return ::TransparentBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                                transparent);
    }
    // The meshes are untyped because their record depends on the mode. For the two rectangle modes
    // they are GRADIENT_RECTs whose members index `vertices`: two corners, one mesh {0, 1} and a
    // meshCount of 1 fill one rectangle.
    BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* meshes, ULONG meshCount, DWORD mode) {
        return ::GradientFill(m_hDC, vertices, count, meshes, meshCount, mode);
    }
    void FillRect(LPCRECT rect, CBrush* brush) {
        ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->GetSafeHandle()) : nullptr);
    }
    void FrameRect(LPCRECT rect, CBrush* brush) {
        ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->GetSafeHandle()) : nullptr);
    }
    // Fills through the background colour, which it leaves set to `color`.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    // Takes edges, not a size as PatBlt does: (10, 20, 110, 60) covers 100 by 40, with the right
    // and bottom edges left out.
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }

    int SelectClipRgn(CRgn* region) {
        // A null region and a wrapper without a handle both arrive as null and remove the
        // clipping; to clip everything away, pass a region that exists but is empty.
        return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->GetSafeHandle()) : nullptr);
    }
    int ExcludeClipRect(int left, int top, int right, int bottom) {
        return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
    }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    // Can only narrow the clipping. To widen it again, restore a saved DC or select another clip
    // region.
    int IntersectClipRect(int left, int top, int right, int bottom) {
        return ::IntersectClipRect(m_hDC, left, top, right, bottom);
    }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT box) const { return ::GetClipBox(m_hDC, box); }

    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int DrawText(LPCWSTR text, int length, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text, length, rect, format);
    }
    // For string classes only: a raw wide string passed without a length lands here and fails to
    // compile, as it has no GetString().
    template <class S>
    int DrawText(const S& text, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
    }
    BOOL TextOut(int x, int y, LPCWSTR text, int length) { return ::TextOutW(m_hDC, x, y, text, length); }
    template <class S>
    BOOL TextOut(int x, int y, const S& text) {
        return ::TextOutW(m_hDC, x, y, text.GetString(), text.GetLength());
    }
    // `dx` holds one advance per character, so it needs `length` entries; null uses the font's own
    // spacing.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const INT* dx) {
        return ::ExtTextOutW(m_hDC, x, y, options, rect, text, length, dx);
    }
    SIZE GetTextExtent(LPCWSTR text, int length) const;
    template <class S>
    SIZE GetTextExtent(const S& text) const {
        return GetTextExtent(text.GetString(), text.GetLength());
    }
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

protected:
    bool m_temporary = false;
};

class CPaintDC : public CDC {
public:
    // The window must not be null: it is used unchecked here, unlike in the two classes below.
    template <class W>
    explicit CPaintDC(W* wnd) : CPaintDC(wnd->GetSafeHwnd(), 0) {}
    ~CPaintDC() override;
    HWND m_hWnd = nullptr;
    PAINTSTRUCT m_ps{};

private:
    // The int carries no information. It keeps this constructor apart from the one-argument
    // template, whose W* would also match an HWND.
    CPaintDC(HWND hwnd, int);
};

class CClientDC : public CDC {
public:
    template <class W>
    explicit CClientDC(W* wnd) : CClientDC(wnd ? wnd->GetSafeHwnd() : nullptr, 0) {}
    // The screen.
    explicit CClientDC(std::nullptr_t) : CClientDC(static_cast<HWND>(nullptr), 0) {}
    ~CClientDC() override;
    // Kept because ReleaseDC takes the window along with the DC.
    HWND m_hWnd = nullptr;

private:
    CClientDC(HWND hwnd, int);
};

class CWindowDC : public CDC {
public:
    template <class W>
    explicit CWindowDC(W* wnd) : CWindowDC(wnd ? wnd->GetSafeHwnd() : nullptr, 0) {}
    // W cannot be deduced from a literal nullptr, so it needs this overload; a null W* variable
    // reaches the same private constructor through the template.
    explicit CWindowDC(std::nullptr_t) : CWindowDC(static_cast<HWND>(nullptr), 0) {}
    ~CWindowDC() override;
    HWND m_hWnd = nullptr;

private:
    CWindowDC(HWND hwnd, int);
};
