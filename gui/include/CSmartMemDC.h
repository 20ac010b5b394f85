// The off-screen DC of one paint: a control draws into it in coordinates
// relative to the target rectangle, and the result reaches the target DC in
// one copy, at Flip or, when nobody flipped, when it goes out of scope.
#pragma once

#include "CMyMemDC.h"
#include "GuiApi.h"
#include "platform/ui/UiTypes.h"

class CWnd;
struct DRAWITEMSTRUCT;

class GUI_API CSmartMemDC : public CMyMemDC {
public:
    // With `redrawParent` the parent's background behind the control is
    // painted first, so transparent parts show the parent.
    CSmartMemDC(const RECT& rc, CDC* dc, CWnd* wnd, bool redrawParent);
    CSmartMemDC(DRAWITEMSTRUCT* item, bool redrawParent);
    // Draws into `kept`, a bitmap at least the item's size that the caller
    // keeps between paints, instead of one made for this paint: for a paint
    // that covers every pixel it copies, what an earlier paint left there
    // never shows. A null `kept` makes one.
    CSmartMemDC(DRAWITEMSTRUCT* item, CBitmap* kept);
    ~CSmartMemDC() override;

    // Copies the drawing to the target; later calls do nothing.
    void Flip();
    operator CDC*() { return this; }

private:
    CDC* m_pTargetDC = nullptr;
    RECT m_Rect{};
    bool m_bFlipped = false;
};
