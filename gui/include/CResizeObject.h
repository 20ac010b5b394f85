// The mix-in that gives a dialog or form its layout manager and the named
// ways of recording a control.
#pragma once

#include "CResizeMan.h"
#include "GuiApi.h"
#include "platform/ui/afx/CRect.h"

class CWnd;

class GUI_API CResizeObject {
public:
    // Percent of the growth:            x    y   width height
    void DontMove(const CWnd& ctrl);             //   0    0    0    0
    void SetDefPos(const CWnd& ctrl);            // 100    0    0    0
    void SetBottom(const CWnd& ctrl);            //   0  100    0    0
    void SetAutoWidth(const CWnd& ctrl);         //   0    0  100    0
    void SetAutoHeight(const CWnd& ctrl);        //   0    0    0  100
    void SetAutoWidthHeight(const CWnd& ctrl);   //   0    0  100  100
    void SetAlignWidthCenter(const CWnd& ctrl);  //  50    0    0    0
    void SetAlignCenter(const CWnd& ctrl);       //  50   50    0    0
    void DefineCtrlPos(CWnd& ctrl, long x, long y, long w, long h);
    // The control's recorded top becomes its current top.
    void ChangeDefTop(const CWnd& ctrl);
    CSize GetOrigSize() const;

    CResizeMan m_ResizeMan;
};
