// The framework's trackbar.
#pragma once

#include "platform/ui/CommonControls.h"
#include "platform/ui/afx/CWnd.h"

class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetPos() const;
    void SetPos(int pos);
    void GetRange(int& minPos, int& maxPos) const;
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void SetRangeMin(int minPos, BOOL redraw = FALSE);
    void SetRangeMax(int maxPos, BOOL redraw = FALSE);
    int SetPageSize(int size);
    int SetLineSize(int size);
    void SetTicFreq(int freq);
    void GetChannelRect(LPRECT rect) const;
    void GetThumbRect(LPRECT rect) const;
};
