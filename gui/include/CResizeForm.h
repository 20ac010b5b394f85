// A form view that lays its controls out with the resize layout and follows
// the growth of the dialog it fills, as one of that dialog's size handlers.
// Its initial size is taken at its first draw.
#pragma once

#include "CResizeObject.h"
#include "GuiApi.h"
#include "IResizeDlgEvents.h"
#include "platform/ui/afx/CFormView.h"

class GUI_API CResizeForm : public CFormView, public CResizeObject, public IResizeDlgEvents {
public:
    explicit CResizeForm(UINT templateId = 0);
    ~CResizeForm() override;

    // By control id; nothing when the form has no such control.
    void DefineCtrlPos(UINT ctrlId, long x, long y, long w, long h);
    void SetBottom(UINT ctrlId);
    using CResizeObject::SetBottom;

    void OnDraw(CDC* dc) override;
    // Called after the form's controls have been laid out.
    virtual void SizeEvent();

    void SetParentRectangle(const CRect& rc) override;
    void OnSizeEvent() override;
    void OnSizingEvent(RECT* rc) override;

protected:
    // The form (and its manager) grow by delta, or shrink by it.
    void UpdateExpandCollapseResize(int delta, bool expand);
    // The form (and its manager) shrink by delta, or grow by it.
    void UpdateShowIEControlResize(int delta, bool show);

    bool m_bInitialized = false;
    RECT m_ParentRect{};
    bool m_bFollowHeight = true;
    int m_nOrigHeight = 0;
    int m_nOrigWidth = 0;
    RECT m_LastSizingRect{};
};
