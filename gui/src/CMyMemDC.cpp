#include "CMyMemDC.h"

CMyMemDC::CMyMemDC() = default;

CMyMemDC::CMyMemDC(int cx, int cy, CDC* dc) : m_Width(cx), m_Height(cy) { InternalInit(dc); }

CMyMemDC::~CMyMemDC() {
    DeInit();
    m_Bitmap.DeleteObject();
    DeleteDC();
}

void CMyMemDC::InternalInit(CDC* dc, CBitmap* kept) {
    CreateCompatibleDC(dc);
    // A size the drawing layer refuses leaves the DC on its own small
    // bitmap: what is drawn then goes nowhere, and nothing fails.
    if (kept && kept->GetSafeHandle()) m_pOldBitmap = SelectObject(kept);
    else if (dc && m_Bitmap.CreateCompatibleBitmap(dc, m_Width, m_Height)) m_pOldBitmap = SelectObject(&m_Bitmap);
    m_bInit = true;
}

void CMyMemDC::DeInit() {
    if (!m_bInit) return;
    if (m_pOldBitmap) SelectObject(m_pOldBitmap);
    m_pOldBitmap = nullptr;
    m_bInit = false;
}
