// A friend request written to another community user: an editable default
// text under the receiver's picture and name. Modeless: it sends once on OK
// (a text of at most 253 characters; a longer one shows the error line and
// keeps the dialog open), closes on Cancel, and deletes itself when its
// window is gone.
#pragma once

#include "CBaseBitmap.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "platform/ui/afx/CString.h"

class CUserMessageReqDlg : public CDialogBox {
public:
    static constexpr UINT TEMPLATE_ID = 624;
    static constexpr UINT IDC_TITLE = 1659;
    static constexpr UINT IDC_PICTURE = 1486;
    static constexpr UINT IDC_ERROR = 1660;
    static constexpr UINT IDC_TEXT = 1488;
    // The longest text the community's message carries with its end mark.
    static constexpr int MAX_TEXT_CHARS = 253;
    // The only mode: a friend request.
    static constexpr int MODE_FRIEND_REQUEST = 1;

    // `picture` (null: the default picture) stays the caller's: the dialog
    // shows a copy of it.
    CUserMessageReqDlg(CWnd* parent, UINT userId, const WCHAR* displayName, HBITMAP picture);
    ~CUserMessageReqDlg() override;

    // Made with new, created modeless and shown; null when the window could
    // not be made (the object is gone then too).
    static CUserMessageReqDlg* Open(CWnd* parent, UINT userId, const WCHAR* displayName, HBITMAP picture);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    UINT GetUserId() const { return m_nUserId; }

private:
    void End(int result);

    CODStatic m_Title;
    CODStatic m_Picture;
    CODStatic m_Error;
    CODEdit m_Text;
    CGraphicButton m_Ok{0xFFFFFF, 0};
    CGraphicButton m_Cancel{0xFFFFFF, 0};
    int m_nMode = MODE_FRIEND_REQUEST;
    UINT m_nUserId;
    CBaseBitmap m_UserPicture;
    CString m_DisplayName;
    CString m_MessageText;
};
