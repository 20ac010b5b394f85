// The community page: the users around and the friends. Until its own
// controls come, a plain form of its template whose operations change
// nothing.
#pragma once

#include "CBaseForm.h"
#include "PlainView.h"
#include "CRefCountPtr.h"
#include "platform/ui/afx/CString.h"

class SGuiUserInfo;

class CUsersView : public CBaseForm {
public:
    CUsersView();
    ~CUsersView() override;

    void OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight);
    // The strip's height is the main window's banner gap.
    void OnBrowserStripShown(bool shown, const CRect& rc);
    // The picture id of the user's direction and the text of the distance.
    UINT GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user);
    CString GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>& user);

private:
    CPlainViewPlace m_Place;
};
