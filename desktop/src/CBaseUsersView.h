// The base of the community pages (the users view and the Wi-Fi help view):
// a white form of the derived view's template with a users list of its own
// (not attached to a window), a font, and the main window's header state as
// last applied to the view. It draws the form only at its first draw.
#pragma once

#include "CBaseForm.h"
#include "CBaseUsersListBox.h"
#include "platform/ui/CGdiObject.h"

class CBaseUsersView : public CBaseForm {
public:
    static constexpr COLORREF BACK_COLOUR = 0xFFFFFF;

    explicit CBaseUsersView(UINT templateId);
    ~CBaseUsersView() override;

    // The users list reads its sort mode again ("Users Sort") and rebuilds.
    virtual void ApplyUsersSort();
    bool IsHeaderCollapsed() const { return m_bHeaderCollapsed; }

    void OnDraw(CDC* dc) override;

protected:
    CBaseUsersListBox m_BaseList;
    CFont m_Font;
    bool m_bHeaderCollapsed = false;
};
