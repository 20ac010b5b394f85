// The skinned frame drawn around a list box or edit: a window of its own,
// just behind the framed control, painting skin corners and sides in the
// room (the gaps) it takes around the control.
#pragma once

#include "CBaseBitmap.h"
#include "GuiApi.h"
#include "platform/ui/afx/CWnd.h"

class GUI_API CODFrame : public CWnd {
public:
    CODFrame();
    ~CODFrame() override;

    using CWnd::Create;
    BOOL Create(CWnd* control);
    BOOL Create(CWnd* control, CRect& rc);
    // With false, no top side or top corners are drawn and the top gap is 0.
    void SetTop(bool top);
    // Moves and sizes the frame to the request's rectangle, keeping its
    // no-move and no-size flags.
    void Resize(WINDOWPOS* wp);
    // The gaps as (left, top, right, bottom).
    CRect GetGaps();
    // Follows the framed control's move or size request with the frame and
    // narrows the request to the room inside the frame's gaps. The frame's
    // rectangle in the parent (x, y, width, height) is the control's to keep:
    // at the first request (recorded false) the caller has set x and y and
    // the size comes from the request, else from ownRect; later requests
    // change what they do not flag as kept.
    void FollowControl(WINDOWPOS* pos, const CRect& ownRect, bool& recorded, int& x, int& y, int& width, int& height);

    // Class-wide: [0] top-left, [1] top-right, [2] bottom-right, [3] bottom-left.
    static CBaseBitmap m_CornersBMP[4];
    // Class-wide: [0] top, [1] right, [2] bottom, [3] left.
    static CBaseBitmap m_SidesBMP[4];

protected:
    void PreSubclassWindow() override;
    static void LoadImages();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();

    CWnd* m_pControl = nullptr;
    bool m_DrawTop = true;

    DECLARE_MESSAGE_MAP()
};
