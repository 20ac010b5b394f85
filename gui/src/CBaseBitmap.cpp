/*
 * Holds a picture either as a GDI bitmap in the inherited handle or as an IPicture read from the
 * skin's GIF resources, and draws it at its own size, scaled to a rectangle or repeated as tiles.
 * The loading, setting and creating methods first drop what was held through ForgetPicture and
 * Release, in that order, and then record the new size in m_Size, on which the drawing code
 * relies. m_bPictureMode picks the drawing path, and m_bKeep decides whether Release deletes the
 * bitmap or only lets go of it. Two further methods compose a strip from a left end, a tiled
 * middle and a right end.
 */
#include "CBaseBitmap.h"

#include <cstring>
#include <vector>

#include "CLogger.h"
#include "CODText.h"
#include "NResMan.h"
#include "platform/Bstr.h"
#include "platform/Clipboard.h"
#include "platform/Variant.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Resources.h"

namespace {

constexpr unsigned kBaseBitmapFileId = 222;
// Stretch kept the current bitmap: the skin picture (1) or the new bitmap (2)
// could not be made, with the asked size.
constexpr unsigned kMsgBitmapStretchFailed = 12102;

constexpr WCHAR kGifType[] = u"GIF";
// HIMETRIC units to the inch.
constexpr int kHimetricPerInch = 2540;
// Caption placement when not centred: below the top and in from the left.
constexpr int kCaptionTop = 2;
constexpr int kCaptionLeft = 5;
// The three-part strip's text and icon places.
constexpr int kStripTextTop = 5;
constexpr int kStripIconRightGap = 5;
constexpr int kStripIconTop = 3;
constexpr COLORREF kStripBackground = 0xFFFFFF;
// A fill of at least this many tiles is first laid out in a strip of its
// own.
constexpr int kStripTiles = 8;

void TraceStretchFailed(int what, int cx, int cy) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kBaseBitmapFileId, __LINE__, LOG_LEVEL_WARNING, kMsgBitmapStretchFailed,
                     "%d|%d|%d", what, cx, cy);
}

// Planes and bits per pixel of a DC compatible with the screen.
void ScreenFormat(UINT& planes, UINT& bitsPerPixel) {
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    planes = static_cast<UINT>(screen.GetDeviceCaps(PLANES));
    bitsPerPixel = static_cast<UINT>(screen.GetDeviceCaps(BITSPIXEL));
    screen.DeleteDC();
}

// The tile (selected into `tile`, of `size`) repeated over `rect`, across
// or down, as the tile by tile loop draws it (going down, the last tile
// whole against the bottom edge), but laid out in a strip by doubling what
// is already there and copied to the target once: a long frame side or face
// takes a few copies instead of one per tile. False, drawing nothing, for a
// fill too short to gain or a strip that cannot be made.
bool DrawTiledStrip(CDC* dc, CDC& tile, const CSize& size, const CRect& rect, bool across) {
    const int length = across ? rect.Width() : rect.Height();
    const int period = across ? size.cx : size.cy;
    // With an 8-pixel tile, a fill shorter than 64 pixels goes back to the caller's own loop.
    if (length < kStripTiles * period) return false;
    const int width = across ? length : size.cx;
    const int height = across ? size.cy : length;
    CBitmap strip;
    // Made to match the target DC: a fresh memory DC holds a monochrome bitmap, and a strip made
    // to match that would lose the colours.
    if (!strip.CreateCompatibleBitmap(dc, width, height)) return false;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(&strip);
    memory.BitBlt(0, 0, size.cx, size.cy, &tile, 0, 0, SRCCOPY);
    // Each pass copies the filled part behind itself, so it doubles until the rest is shorter. A
    // tile of 8 and a length of 100 go 8, 16, 32, 64, then a last copy of 36. Source and target
    // never overlap, because `more` is at most `filled`, and the pattern stays aligned, because
    // `filled` is a multiple of the tile until the last copy.
    for (int filled = period; filled < length;) {
        const int more = filled < length - filled ? filled : length - filled;
        if (across) memory.BitBlt(filled, 0, more, height, &memory, 0, 0, SRCCOPY);
        else memory.BitBlt(0, filled, width, more, &memory, 0, 0, SRCCOPY);
        filled += more;
    }
    // Doubling leaves a cut tile at the end. For a length of 100 and a tile of 8 this draws a
    // whole tile at 92, over the partial one that began at 96.
    if (!across) memory.BitBlt(0, length - period, size.cx, size.cy, &tile, 0, 0, SRCCOPY);
    dc->BitBlt(rect.left, rect.top, width, height, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
    memory.DeleteDC();
    return true;
}

}  // namespace

CBaseBitmap::CBaseBitmap() = default;

// Release lets go of a kept bitmap before the base class can delete it, and ForgetPicture gives
// back the picture's reference.
CBaseBitmap::~CBaseBitmap() {
    Release();
    ForgetPicture();
}

// Does nothing harmful without a picture. It leaves m_Size alone: with the mode flag now off, the
// Release that follows it in the loaders resets the size.
void CBaseBitmap::ForgetPicture() {
    if (m_pPicture) m_pPicture->Release();
    m_pPicture = nullptr;
    m_PictureHimetric = SIZE{0, 0};
    m_bPictureMode = false;
}

// Without a bitmap the size becomes 0 by 0, which also makes both tile fills return at once.
void CBaseBitmap::ReadBitmapSize() {
    BITMAP info{};
    if (m_hObject && GetBitmap(&info)) m_Size = CSize(info.bmWidth, info.bmHeight);
    else m_Size = CSize(0, 0);
}

// Gives up the GDI bitmap only, never the IPicture. A kept bitmap stays alive for its owner, and
// the flag is cleared so that it does not carry over to the next bitmap.
void CBaseBitmap::Release() {
    if (m_hObject) {
        if (m_bKeep) Detach();
        else DeleteObject();
    }
    m_bKeep = false;
    // In picture mode the size belongs to the picture, which is still there.
    if (!m_bPictureMode) m_Size = CSize(0, 0);
}

// Detaches nothing yet: it marks the present bitmap so that the next Release lets go of it instead
// of deleting it. Call it after loading, since each load runs Release and so clears the mark.
void CBaseBitmap::DetachImages() { m_bKeep = true; }

bool CBaseBitmap::IsValid() const { return m_hObject != nullptr || m_bPictureMode; }

bool CBaseBitmap::IsGif() const { return m_bPictureMode; }

// Returns 0 whether or not anything was loaded, so a caller has to ask IsValid. The old picture
// goes first, also for id 0, which just empties the object. A bitmap resource wins over a GIF with
// the same id.
int CBaseBitmap::LoadBitmapW(UINT id) {
    ForgetPicture();
    Release();
    if (id == 0) return 0;
    // Remembered even when the load below fails, because Stretch loads its source again from this
    // id.
    m_ResId = id;
    if (HBITMAP bitmap = NResMan::LoadResBitmap(id)) {
        CGdiObject::Attach(bitmap);
        ReadBitmapSize();
        return 0;
    }
    int length = 0;
    // The first call, without a buffer, only asks for the length; the second one copies the bytes.
    if (!GetResource(MAKEINTRESOURCEW(id), kGifType, nullptr, length) || length <= 0) return 0;
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    if (!GetResource(MAKEINTRESOURCEW(id), kGifType, bytes.data(), length)) return 0;
    IPicture* picture = LoadFromBuffer(bytes.data(), length);
    if (!picture) return 0;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    m_pPicture = picture;  // the reference the loader gave
    m_PictureHimetric = SIZE{width, height};
    CClientDC screen(nullptr);
    // HIMETRIC counts hundredths of a millimetre, so a picture 1270 units wide on a 96 dpi screen
    // becomes 1270 * 96 / 2540 = 48 pixels.
    m_Size = CSize(MulDiv(width, screen.GetDeviceCaps(LOGPIXELSX), kHimetricPerInch),
                   MulDiv(height, screen.GetDeviceCaps(LOGPIXELSY), kHimetricPerInch));
    m_bPictureMode = true;
    return 0;
}

// A null handle leaves the current picture in place. With `keep` the caller remains the owner of
// the bitmap; without it this object deletes it.
void CBaseBitmap::SetBitmap(HBITMAP bitmap, bool keep) {
    if (!bitmap) return;
    ForgetPicture();
    Release();
    // Has to follow Release, which clears the flag.
    m_bKeep = keep;
    CGdiObject::Attach(bitmap);
    ReadBitmapSize();
}

// An empty path changes nothing, but once loading starts the old picture is gone, so a file that
// cannot be read leaves the object empty.
bool CBaseBitmap::SetBitmap(const WCHAR* path) {
    if (!path || !*path) return false;
    ForgetPicture();
    Release();
    VARIANT file;
    VariantInit(&file);
    file.vt = VT_BSTR;
    file.bstrVal = SysAllocString(path);
    LPDISPATCH loaded = nullptr;
    HRESULT hr = OleLoadPictureFile(file, &loaded);
    // Also frees the string allocated for the path.
    VariantClear(&file);
    if (FAILED(hr) || !loaded) return false;
    IPicture* picture = nullptr;
    loaded->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
    loaded->Release();
    // The picture is rendered into a GDI bitmap here, so its reference can go right after and the
    // object works in bitmap mode.
    bool attached = picture && Attach(picture, 0);
    if (picture) picture->Release();
    ReadBitmapSize();
    return attached;
}

// The pixels of the new bitmap are undefined until something paints them; the strip overload fills
// the whole area first for that reason.
BOOL CBaseBitmap::CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel) {
    ForgetPicture();
    Release();
    BOOL made = CBitmap::CreateBitmap(cx, cy, planes, bitsPerPixel, nullptr);
    ReadBitmapSize();
    return made;
}

// Works in two steps: with a null buffer `length` receives the resource's size, otherwise it
// states the buffer's capacity, and a buffer that is too small is refused without copying.
bool CBaseBitmap::GetResource(const WCHAR* name, const WCHAR* type, void* buffer, int& length) {
    HINSTANCE skin = NResMan::GetSkinHandle();
    if (!skin) return false;
    HRSRC resource = FindResourceW(skin, name, type);
    if (!resource) return false;
    const DWORD size = SizeofResource(skin, resource);
    if (!buffer) {
        length = static_cast<int>(size);
        return true;
    }
    if (length < 0 || static_cast<DWORD>(length) < size) return false;
    // The locked bytes belong to the loaded module and need no unlocking or freeing.
    const void* bytes = LockResource(LoadResource(skin, resource));
    if (!bytes) return false;
    memcpy(buffer, bytes, size);
    return true;
}

// Copies the data into a global block, so the caller's buffer may go as soon as this returns. The
// caller owns the one reference it gets, or receives null on failure.
IPicture* CBaseBitmap::LoadFromBuffer(BYTE* data, int length) {
    if (!data || length <= 0) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length));
    if (!block) return nullptr;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(target, data, static_cast<size_t>(length));
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE makes the stream the owner of the block, which is freed with it; only when no stream
    // was made does the block have to be freed here.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        GlobalFree(block);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicture(stream, length, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture))))
        picture = nullptr;
    stream->Release();
    return picture;
}

// Renders the picture into a new screen-compatible bitmap and takes no reference to it. Refused
// while a bitmap is held, and the object changes only after rendering succeeded. m_Size is not
// touched; SetBitmap reads it afterwards.
BOOL CBaseBitmap::Attach(IPicture* picture, DWORD) {
    if (m_hObject || !picture) return FALSE;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    CClientDC screen(nullptr);
    const int cx = MulDiv(width, screen.GetDeviceCaps(LOGPIXELSX), kHimetricPerInch);
    const int cy = MulDiv(height, screen.GetDeviceCaps(LOGPIXELSY), kHimetricPerInch);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(&screen, cx, cy)) return FALSE;
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* previous = memory.SelectObject(&bitmap);
    // The source rectangle is in HIMETRIC with y growing upwards, so it starts at the top edge
    // (`height`) and runs by a negative height; a positive one would turn the picture upside down.
    HRESULT hr = picture->Render(memory.GetSafeHdc(), 0, 0, cx, cy, 0, height, width, -height, nullptr);
    memory.SelectObject(previous);
    memory.DeleteDC();
    if (FAILED(hr)) return FALSE;
    // Detach hands the handle over, otherwise the local object would delete the bitmap on return.
    CGdiObject::Attach(bitmap.Detach());
    return TRUE;
}

// Scales the whole picture into the target pixels, with the same upward source axis as in Attach.
void CBaseBitmap::RenderPicture(CDC* dc, int x, int y, int cx, int cy) {
    if (!m_pPicture) return;
    m_pPicture->Render(dc->GetSafeHdc(), x, y, cx, cy, 0, m_PictureHimetric.cy, m_PictureHimetric.cx,
                       -m_PictureHimetric.cy, nullptr);
}

// The caption is drawn for bitmaps only; a picture returns before that.
void CBaseBitmap::Draw(CDC* dc, int x, int y) {
    if (!dc) return;
    if (m_bPictureMode) {
        RenderPicture(dc, x, y, m_Size.cx, m_Size.cy);
        return;
    }
    if (!m_hObject) return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(this);
    dc->BitBlt(x, y, m_Size.cx, m_Size.cy, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
    memory.DeleteDC();
    if (m_Caption.IsEmpty()) return;
    CFont* previousFont = m_pCaptionFont ? dc->SelectObject(m_pCaptionFont) : nullptr;
    CRect caption(0, 0, 0, 0);
    // DT_CALCRECT draws nothing and only grows the empty rectangle to the text's size, so the
    // caption's font must already be selected.
    dc->DrawText(m_Caption, &caption, DT_CALCRECT | DT_NOCLIP);
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    // For x = 10, a bitmap 100 wide and a caption 40 wide, the text starts at 10 + 30 = 40 when
    // centred and at 15 otherwise.
    const int cx = m_bCenterCaption ? x + (m_Size.cx - caption.Width()) / 2 : x + kCaptionLeft;
    const int cy = m_bCenterCaption ? y + (m_Size.cy - caption.Height()) / 2 : y + kCaptionTop;
    dc->TextOut(cx, cy, m_Caption);
    dc->SetBkMode(previousMode);
    if (m_pCaptionFont) dc->SelectObject(previousFont);
}

void CBaseBitmap::Draw(CDC* dc, const CPoint& point) { Draw(dc, point.x, point.y); }

// Scales to the rectangle and, unlike the drawing at a point, leaves the caption out.
void CBaseBitmap::Draw(CDC* dc, const CRect& rect) {
    if (!dc) return;
    if (m_bPictureMode) {
        RenderPicture(dc, rect.left, rect.top, rect.Width(), rect.Height());
        return;
    }
    if (!m_hObject) return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(this);
    const int previousMode = dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, 0, 0, m_Size.cx, m_Size.cy, SRCCOPY);
    dc->SetStretchBltMode(previousMode);
    memory.SelectObject(previous);
    memory.DeleteDC();
}

// Draws a single row of tiles from rect.top; the rectangle's height is not used.
void CBaseBitmap::DrawHorizFill(CDC* dc, const CRect& rect) {
    // A tile without width or height would never move on.
    if (!dc || m_Size.cx <= 0 || m_Size.cy <= 0 || !IsValid()) return;
    if (m_bPictureMode) {
        for (int x = rect.left; x < rect.right; x += m_Size.cx) RenderPicture(dc, x, rect.top, m_Size.cx, m_Size.cy);
        return;
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(this);
    // One copy per tile: a strip built by doubling (a new bitmap, its
    // self-copies and one copy of the whole) cost four times these copies
    // for a 600-pixel fill of an 8-pixel tile, and gained nothing for the
    // wide buttons' faces.
    for (int x = rect.left; x < rect.right; x += m_Size.cx) {
        // The last tile is cut at the right edge: a tile of 8 in a fill of 20 gives widths of 8, 8
        // and 4.
        const int width = rect.right - x < m_Size.cx ? rect.right - x : m_Size.cx;
        dc->BitBlt(x, rect.top, width, m_Size.cy, &memory, 0, 0, SRCCOPY);
    }
    memory.SelectObject(previous);
    memory.DeleteDC();
}

// Draws a single column as wide as the tile; rect.right is not used.
void CBaseBitmap::DrawVertFill(CDC* dc, const CRect& rect) {
    if (!dc || m_Size.cx <= 0 || m_Size.cy <= 0 || !IsValid()) return;
    CDC memory;
    CBitmap* previous = nullptr;
    if (!m_bPictureMode) {
        memory.CreateCompatibleDC(dc);
        previous = memory.SelectObject(this);
    }
    // The picture test has to come first, since `memory` has no DC in that mode.
    if (m_bPictureMode || !DrawTiledStrip(dc, memory, m_Size, rect, false))
        for (int y = rect.top; y < rect.bottom; y += m_Size.cy) {
            // The last tile moves up instead of being cut: from 0 to 20 with a tile of 8, the tops
            // are 0, 8 and 12.
            const int top = y + m_Size.cy > rect.bottom ? rect.bottom - m_Size.cy : y;
            if (m_bPictureMode) RenderPicture(dc, rect.left, top, m_Size.cx, m_Size.cy);
            else dc->BitBlt(rect.left, top, m_Size.cx, m_Size.cy, &memory, 0, 0, SRCCOPY);
        }
    if (!m_bPictureMode) {
        memory.SelectObject(previous);
        memory.DeleteDC();
    }
}

BOOL CBaseBitmap::CreateBitmap(const CRect& rc, CBaseBitmap& left, CBaseBitmap& middle, CBaseBitmap& right,
                               CODText* text, CBaseBitmap* icon, bool iconAtRight) {
    UINT planes = 0, bitsPerPixel = 0;
    // A colour bitmap can be selected only into a DC of the same format, so the strip takes the
    // screen's.
    ScreenFormat(planes, bitsPerPixel);
    const int width = rc.Width();
    const int height = rc.Height();
    if (!CreateBitmap(width, height, planes, bitsPerPixel)) return FALSE;
    m_Size = CSize(width, height);
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* previous = memory.SelectObject(this);
    memory.FillSolidRect(0, 0, width, height, kStripBackground);
    memory.SetBkMode(TRANSPARENT);
    left.Draw(&memory, 0, 0);
    memory.SetBkMode(OPAQUE);
    middle.DrawHorizFill(&memory, CRect(rc.left + left.Width(), 0, rc.right - right.Width(), height));
    memory.SetBkMode(TRANSPARENT);
    right.Draw(&memory, width - right.Width(), 0);
    if (text) text->Draw(&memory, CRect(0, 0, width, height), kStripTextTop);
    if (icon && icon->IsValid()) {
        // In a strip 200 wide, an icon of 16 lands at x = 179 on the right, or at 92 when centred.
        if (iconAtRight) icon->Draw(&memory, width - icon->Width() - kStripIconRightGap, kStripIconTop);
        else icon->Draw(&memory, (width - icon->Width()) / 2, 0);
    }
    memory.SelectObject(previous);
    memory.DeleteDC();
    return TRUE;
}

// The parts are loaded from the skin on each call and freed on return; the finished strip does not
// depend on them.
BOOL CBaseBitmap::CreateBitmap(const CRect& rc, UINT leftId, UINT middleId, UINT rightId, CODText* text,
                               CBaseBitmap* icon, bool iconAtRight) {
    CBaseBitmap left, middle, right;
    left.LoadBitmapW(leftId);
    middle.LoadBitmapW(middleId);
    right.LoadBitmapW(rightId);
    return CreateBitmap(rc, left, middle, right, text, icon, iconAtRight);
}

// A size of 0 keeps that dimension as it is.
void CBaseBitmap::Stretch(int cx, int cy) {
    if (cx == 0) cx = m_Size.cx;
    if (cy == 0) cy = m_Size.cy;
    // The new bitmap is made before the old one goes, so a failure keeps the
    // picture the object has.
    CBaseBitmap source;
    // Scales from the skin's picture rather than from the current pixels, so repeated calls do not
    // add up losses.
    source.LoadBitmapW(m_ResId);
    if (!source.IsValid()) {
        TraceStretchFailed(1, cx, cy);
        return;
    }
    UINT planes = 0, bitsPerPixel = 0;
    ScreenFormat(planes, bitsPerPixel);
    CBitmap fresh;
    if (cx <= 0 || cy <= 0 || !fresh.CreateBitmap(cx, cy, planes, bitsPerPixel, nullptr)) {
        TraceStretchFailed(2, cx, cy);
        return;
    }
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* previous = memory.SelectObject(&fresh);
    source.Draw(&memory, CRect(0, 0, cx, cy));
    memory.SelectObject(previous);
    memory.DeleteDC();
    Release();
    CGdiObject::Attach(fresh.Detach());
    // Release has just reset the size, so it is written last.
    m_Size = CSize(cx, cy);
}

// Changes no pixels: the caption is drawn over the bitmap each time, and loading another picture
// does not clear it. The font is held by pointer and has to outlive its use here; with null the
// target DC's current font is used.
void CBaseBitmap::SetBitmapText(const WCHAR* text, CFont* font, bool centre) {
    m_Caption = text;
    m_pCaptionFont = font;
    m_bCenterCaption = centre;
}
