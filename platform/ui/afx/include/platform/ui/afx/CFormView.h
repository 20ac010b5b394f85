// A form: a window made from a DS_CONTROL dialog template as a child of
// another window (a dialog or a frame), with the template's controls. It
// draws through OnDraw when it paints (the first time on its first
// WM_PAINT), and its PreTranslateMessage hands keys to IsDialogMessageW on
// the form itself.
#pragma once

#include "platform/ui/afx/CDialog.h"

class CDC;

class CFormView : public CWnd {
    DECLARE_DYNAMIC(CFormView)

public:
    explicit CFormView(UINT templateId);
    explicit CFormView(LPCWSTR templateName);

    // Makes the form from its template (found through the framework's
    // resource search) with the given style, place, parent and id.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;
    virtual void OnInitialUpdate();
    virtual void OnDraw(CDC* dc);
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
};
