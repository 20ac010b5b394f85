// A picture the program paints: a bitmap of the skin bundle by id, a picture
// file, or a handle handed over; a skin id that names a "GIF" resource is
// held as a picture object instead. It draws at a point (with an optional
// caption), stretched, or tiled along one axis, composes three-part strips
// with a text and an icon, and re-creates itself at another size from the
// skin picture as loaded. A missing picture draws nothing.
#pragma once

#include "GuiApi.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/Picture.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"

class CDC;
class CODText;

class GUI_API CBaseBitmap : public CBitmap {
public:
    CBaseBitmap();
    ~CBaseBitmap() override;
    CBaseBitmap(const CBaseBitmap&) = delete;
    CBaseBitmap& operator=(const CBaseBitmap&) = delete;

    // Skin id `id` (0: empty); always 0 (callers ask IsValid).
    int LoadBitmapW(UINT id);
    // Adopts the handle; with `keep` it stays the caller's (never deleted
    // here). A null handle changes nothing.
    void SetBitmap(HBITMAP bitmap, bool keep);
    // A picture file of any format the picture loader reads, as a bitmap;
    // false for a null or empty path or a file that is no picture.
    bool SetBitmap(const WCHAR* path);
    // A new uninitialised bitmap.
    BOOL CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel);
    // A strip of rc's size (rc starts at (0, 0)): white, the left cap at the
    // left, the middle tiled between, the right cap at the right, then the
    // text at y = 5 and the icon (at the right, or centred at the top).
    BOOL CreateBitmap(const CRect& rc, CBaseBitmap& left, CBaseBitmap& middle, CBaseBitmap& right, CODText* text,
                      CBaseBitmap* icon, bool iconAtRight);
    BOOL CreateBitmap(const CRect& rc, UINT leftId, UINT middleId, UINT rightId, CODText* text, CBaseBitmap* icon,
                      bool iconAtRight);

    // At (x, y) in its own size, then the caption.
    virtual void Draw(CDC* dc, int x, int y);
    void Draw(CDC* dc, const CPoint& point);
    // Stretched into the rectangle.
    void Draw(CDC* dc, const CRect& rect);
    // Tiles from the left edge, the last one cut at the right edge.
    void DrawHorizFill(CDC* dc, const CRect& rect);
    // Tiles from the top edge, the last one moved up to end at the bottom edge.
    void DrawVertFill(CDC* dc, const CRect& rect);
    // Re-creates the bitmap at cx by cy (0 keeps that side) from the skin
    // picture as loaded; on failure the current bitmap stays.
    void Stretch(int cx, int cy);
    // The caption the point form draws over the bitmap (font null: the DC's),
    // centred, or 2 pixels below the top and 5 in.
    void SetBitmapText(const WCHAR* text, CFont* font, bool centre);

    // Gives up the bitmap handle: deleted, or detached when kept (the keep
    // flag is then cleared).
    void Release();
    // The current handle is detached rather than deleted when released.
    void DetachImages();
    bool IsValid() const;
    bool IsGif() const;
    CSize& Size() { return m_Size; }
    int Width() const { return m_Size.cx; }
    int Height() const { return m_Size.cy; }

protected:
    // The skin's resource `name` of `type`: with a null buffer its size into
    // `length`; with a buffer of at least that length, its bytes. False on
    // any failure.
    bool GetResource(const WCHAR* name, const WCHAR* type, void* buffer, int& length);
    // A picture object of the bytes (the caller releases it); null when they
    // are no picture.
    IPicture* LoadFromBuffer(BYTE* data, int length);
    // Renders the picture whole into a new bitmap of its pixel size and holds
    // it; FALSE when a bitmap is held already, the picture is null or the
    // rendering fails.
    BOOL Attach(IPicture* picture, DWORD unused);

private:
    void ForgetPicture();
    void RenderPicture(CDC* dc, int x, int y, int cx, int cy);
    void ReadBitmapSize();

    CSize m_Size;
    UINT m_ResId = 0;
    CFont* m_pCaptionFont = nullptr;
    CString m_Caption;
    bool m_bKeep = false;
    bool m_bCenterCaption = false;
    bool m_bPictureMode = false;
    // The picture (a reference held) and its size in HIMETRIC.
    IPicture* m_pPicture = nullptr;
    SIZE m_PictureHimetric{};
};
