// The framework's drawing objects: a wrapper that owns one handle (deleted
// with the wrapper unless detached) and its kinds.
#pragma once

#include "platform/ui/Gdi.h"

// Wraps one drawing handle and deletes it on destruction, unless the wrapper is marked temporary.
// The derived kinds create their handle with a global function and hand it to Attach, whose result
// tells the caller whether it worked. Their FromHandle methods go through TempWrapper instead,
// which looks up a wrapper for a handle that somebody else owns. The handle is stored untyped, and
// each kind casts it back to its own type.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() {
        // A temporary wrapper only borrows its handle; deleting it here would destroy an object
        // its owner still uses.
        if (!m_temporary) DeleteObject();
    }
    // A copy would hold the same handle, and both destructors would delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // HGDIOBJ is void*, so a handle of any kind compiles. The caller must match it to the class,
    // because conversions such as CFont's to HFONT cast without a check.
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID out) const { return ::GetObjectW(m_hObject, size, out); }
    BOOL CreateStockObject(int index);

    // A wrapper of a handle owned elsewhere, kept for the thread until
    // DeleteTempMap (the framework calls it when idle).
    static CGdiObject* FromHandle(HGDIOBJ object) { return TempWrapper<CGdiObject>(object, 0); }
    static void DeleteTempMap();

protected:
    // The thread's wrapper of kind `kind` for a handle, made on first use.
    template <class T>
    static T* TempWrapper(HGDIOBJ object, int kind) {
        // The cast is unchecked, so each class needs a `kind` number of its own; a shared one
        // could return a wrapper of another class. The lambda captures nothing and so converts to
        // the plain function pointer TempLookup takes. T needs a default constructor.
        return static_cast<T*>(TempLookup(object, kind, [] { return static_cast<CGdiObject*>(new T); }));
    }
    static CGdiObject* TempLookup(HGDIOBJ object, int kind, CGdiObject* (*make)());
    bool m_temporary = false;
};

class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP h) { return TempWrapper<CBitmap>(h, 1); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    // Naming the class in the parameter declares it here, since CDC.h already includes this header
    // and cannot be included back.
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // A module's bitmap resource (through the drawing layer's resource source).
    BOOL LoadBitmapW(UINT id) { return Attach(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(id))); }
    BOOL LoadBitmapW(LPCWSTR name) { return Attach(::LoadBitmapW(nullptr, name)); }
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
};

class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT h) { return TempWrapper<CFont>(h, 2); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    // A negative height asks for a character height without internal leading: 9 points at 96 dpi
    // is -MulDiv(9, 96, 72) = -12.
    BOOL CreateFontW(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                     BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                     BYTE pitchAndFamily, LPCWSTR face) {
        return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
    BOOL CreateFontIndirectW(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
    int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // The result of the creation is dropped here; check GetSafeHandle() where failure matters.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    static CBrush* FromHandle(HBRUSH h) { return TempWrapper<CBrush>(h, 3); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
};

class CPen : public CGdiObject {
public:
    // Declared because the constructor below would suppress it, and TempWrapper makes its wrappers
    // with new T.
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    static CPen* FromHandle(HPEN h) { return TempWrapper<CPen>(h, 4); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
};

class CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN h) { return TempWrapper<CRgn>(h, 5); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    BOOL CreateRectRgn(int left, int top, int right, int bottom) {
        return Attach(::CreateRectRgn(left, top, right, bottom));
    }
    BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    // This object must already hold a region, for example an empty one from CreateRectRgn, to
    // receive the result. `a` must not be null; `b` may be, for RGN_COPY. With a = (0, 0, 10, 10)
    // and b = (5, 0, 15, 10), RGN_DIFF leaves (0, 0, 5, 10).
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->GetSafeHandle()),
                            b ? static_cast<HRGN>(b->GetSafeHandle()) : nullptr, mode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
    int GetRgnBox(LPRECT box) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), box); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
};
