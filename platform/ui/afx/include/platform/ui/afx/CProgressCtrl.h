// The framework's progress bar.
#pragma once

#include "platform/ui/CommonControls.h"
#include "platform/ui/afx/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short low, short high);
    void SetRange32(int low, int high);
    void GetRange(int& low, int& high) const;
    int GetPos() const;
    int SetPos(int pos);
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    // On or off, and the time between two moves (0: the default).
    BOOL SetMarquee(BOOL on, int intervalMs);
    COLORREF SetBarColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
};
