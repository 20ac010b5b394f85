// The framework's image list: owns one image list handle.
#pragma once

#include "platform/ui/CDC.h"
#include "platform/ui/ImageList.h"

// Owns one image list handle, from Create until DeleteImageList or the destructor, and passes the
// other calls on to the ImageList_ functions with it.
class CImageList {
public:
    CImageList() = default;
    virtual ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;

    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    BOOL Create(int width, int height, UINT flags, int initial, int grow) {
        // The old list goes first, so a failed Create leaves the object empty rather than with its
        // former images.
        DeleteImageList();
        m_hImageList = ImageList_Create(width, height, flags, initial, grow);
        return m_hImageList != nullptr;
    }
    BOOL DeleteImageList() {
        if (!m_hImageList) return FALSE;
        ImageList_Destroy(m_hImageList);
        // Cleared so that the destructor does not destroy the list a second time.
        m_hImageList = nullptr;
        return TRUE;
    }
    // `image` must not be null; a null `mask` adds the image without one.
    int Add(CBitmap* image, CBitmap* mask) {
        return ImageList_Add(m_hImageList, static_cast<HBITMAP>(image->GetSafeHandle()),
                             mask ? static_cast<HBITMAP>(mask->GetSafeHandle()) : nullptr);
    }
    int Add(CBitmap* image, COLORREF mask) {
        return ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(image->GetSafeHandle()), mask);
    }
    // Index -1 appends, where Replace overwrites the image at its index.
    int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style) {
        return ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), at.x, at.y, style);
    }
    // Makes a new icon, which the caller must free with DestroyIcon.
    HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
};
