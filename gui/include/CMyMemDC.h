// An off-screen DC with a bitmap of its own, compatible with a target DC.
#pragma once

#include "GuiApi.h"
#include "platform/ui/CDC.h"

class GUI_API CMyMemDC : public CDC {
public:
    // Nothing made yet: a derived class initialises it.
    CMyMemDC();
    CMyMemDC(int cx, int cy, CDC* dc);
    ~CMyMemDC() override;

    // Puts the DC's first bitmap back; once.
    void DeInit();

protected:
    // Draws into `kept` when given (the caller keeps it, and it is at least
    // the DC's size), else into a bitmap of its own.
    void InternalInit(CDC* dc, CBitmap* kept = nullptr);

    bool m_bInit = false;
    int m_Width = 0;
    int m_Height = 0;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap = nullptr;
};
