// The framework's drawing classes.
#include <map>
#include <memory>
#include <utility>
#include <unordered_map>

#include "platform/ui/CDC.h"
#include "platform/ui/CImageList.h"

namespace {

// Wrappers of handles owned elsewhere, per thread; they never delete their
// handle.
struct TempDc : CDC {
    // Clearing m_hDC here matters because ~CDC runs next: with a null handle it skips DeleteDC, so
    // the borrowed DC survives its wrapper.
    ~TempDc() override { m_hDC = nullptr; }
};

// The key pairs the handle with a kind, so one handle asked for as two kinds gets two separate
// wrapper objects.
thread_local std::map<std::pair<HGDIOBJ, int>, std::unique_ptr<CGdiObject>> t_objects;
thread_local std::unordered_map<HDC, std::unique_ptr<TempDc>> t_dcs;

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (!object) return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

// Detach runs before the system call, so the wrapper is empty afterwards whether or not the
// deletion succeeds. A second call then finds no handle and returns FALSE.
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

// The first lookup of a handle and kind calls `make` and keeps the result in the thread's map;
// later lookups return that same object. The map owns it, so callers must not delete the pointer
// or keep it past DeleteTempMap.
CGdiObject* CGdiObject::TempLookup(HGDIOBJ object, int kind, CGdiObject* (*make)()) {
    if (!object) return nullptr;
    auto& slot = t_objects[{object, kind}];
    if (!slot) {
        slot.reset(make());
        slot->m_temporary = true;
        slot->m_hObject = object;
    }
    return slot.get();
}

void CGdiObject::DeleteTempMap() { t_objects.clear(); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

// This deletes whatever handle is still attached. A derived class whose DC must be given back in
// another way has to detach it in its own destructor, which runs first.
CDC::~CDC() {
    if (m_hDC) DeleteDC();
}

BOOL CDC::Attach(HDC hdc) {
    if (!hdc) return FALSE;
    // Both handles are set together and Detach clears both, so drawing and attribute queries refer
    // to the same DC.
    m_hDC = m_hAttribDC = hdc;
    return TRUE;
}

HDC CDC::Detach() {
    m_hAttribDC = nullptr;
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc) return nullptr;
    auto& slot = t_dcs[hdc];
    if (!slot) {
        slot = std::make_unique<TempDc>();
        slot->m_hDC = slot->m_hAttribDC = hdc;
    }
    return slot.get();
}

void CDC::DeleteTempMap() { t_dcs.clear(); }

// The pen selected before comes back as a wrapper, so a caller can restore it later by selecting
// that. The brush, font and bitmap overloads work alike.
CPen* CDC::SelectObject(CPen* pen) {
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->GetSafeHandle())));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->GetSafeHandle())));
}
CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->GetSafeHandle())));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->GetSafeHandle())));
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object->GetSafeHandle()));
}
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

POINT CDC::SetViewportOrg(int x, int y) {
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

POINT CDC::GetViewportOrg() const {
    POINT origin{0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return origin;
}

POINT CDC::OffsetViewportOrg(int dx, int dy) {
    POINT previous{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &previous);
    return previous;
}

// The fill is a text-out of no characters: ETO_OPAQUE paints the rectangle in the background
// colour. That colour stays set to `color` in the DC afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
    RECT r{x, y, x + width, y + height};
    // A negative extent grows towards the left or top: x 10 with width -1 gives 10 to 9, swapped
    // to 9 to 10, which is column 9. Draw3dRect relies on this.
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
    // Top and left in one colour (one short of the far corners), bottom and
    // right in the other.
    FillSolidRect(x, y, width - 1, 1, topLeft);
    FillSolidRect(x, y, 1, height - 1, topLeft);
    // Width -1 from the far edge paints the last column inside the rectangle: for x 0 and width 10
    // that is column 9.
    FillSolidRect(x + width, y, -1, height, bottomRight);
    FillSolidRect(x, y + height, width, -1, bottomRight);
}

POINT CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

SIZE CDC::GetTextExtent(LPCWSTR text, int length) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text, length, &size);
    return size;
}

CPaintDC::CPaintDC(HWND hwnd, int) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }

// EndPaint needs the same m_ps that BeginPaint filled. The Detach after it keeps ~CDC from
// deleting a DC that the paint cycle has already ended.
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(HWND hwnd, int) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }

// Detach hands the handle to ReleaseDC and empties the object in one step, so ~CDC has nothing
// left to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(HWND hwnd, int) : m_hWnd(hwnd) { Attach(::GetWindowDC(hwnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
