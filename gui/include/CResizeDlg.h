// A dialog that keeps its controls in place when it changes size, keeps its
// initial width while its frame is dragged, cannot become lower than it
// was, and tells its registered forms of every size change.
#pragma once

#include <vector>

#include "CResizeObject.h"
#include "GuiApi.h"
#include "IResizeDlgEvents.h"
#include "platform/ui/afx/CDialog.h"

class GUI_API CResizeDlg : public CDialog, public CResizeObject {
public:
    CResizeDlg(UINT templateId, CWnd* parent);
    ~CResizeDlg() override;

    BOOL OnInitDialog() override;
    // By control id; nothing when the dialog has no such control.
    void DefineCtrlPos(UINT ctrlId, long x, long y, long w, long h);
    void SetBottom(UINT ctrlId);
    using CResizeObject::SetBottom;
    // Appends a handler and gives it the dialog's window rectangle at once.
    void SetResizeHandler(IResizeDlgEvents* handler);

    void OnSize(UINT type, int cx, int cy);
    void OnSizing(UINT edge, RECT* rc);

protected:
    std::vector<IResizeDlgEvents*> m_Handlers;
    int m_nCaptionHeight;
    int m_nMenuHeight;
    int m_nFrameHeight;
    int m_nEdgeWidth;
    int m_nBorderWidth;
    bool m_bWasMaximized = false;
    // Whether the window has a menu bar; read when the layout's initial size is taken.
    bool m_bHasMenu = true;

    DECLARE_MESSAGE_MAP()
};
