// A message another community user sent, shown with the sender's picture and
// name, and its answers: a friend request is accepted (OK, one of the two
// acceptances by the check box) or declined (the second button); a
// where-are-you question opens the own location page (the second button)
// and may switch later questions off (the check box). Modeless: each button
// answers once, and the dialog deletes itself when its window is gone.
#pragma once

#include "CBaseBitmap.h"
#include "CCheckButton.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "platform/ui/afx/CString.h"

class CUserMessageNotifyDlg : public CDialogBox {
public:
    static constexpr UINT TEMPLATE_ID = 625;
    static constexpr UINT IDC_PICTURE = 1661;
    static constexpr UINT IDC_TITLE = 1662;
    static constexpr UINT IDC_MESSAGE = 1488;
    static constexpr UINT IDC_LABEL = 1663;
    static constexpr UINT IDC_SECOND = 3;
    static constexpr UINT IDC_CHECK = 1664;
    // The message types shown here.
    static constexpr int TYPE_FRIEND_REQUEST = 1;
    static constexpr int TYPE_WHERE_ARE_YOU = 6;
    // A received text longer than this is shown cut, ending in an ellipsis.
    static constexpr int MAX_SHOWN_CHARS = 10000;

    // `picture` (null: the default picture) stays the caller's: the dialog
    // shows a copy of it.
    CUserMessageNotifyDlg(CWnd* parent, const WCHAR* displayName, UINT userId, HBITMAP picture, int messageType,
                          const WCHAR* text);
    ~CUserMessageNotifyDlg() override;

    // Made with new, created modeless and shown; null when the window could
    // not be made (the object is gone then too).
    static CUserMessageNotifyDlg* Open(CWnd* parent, const WCHAR* displayName, UINT userId, HBITMAP picture,
                                       int messageType, const WCHAR* text);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSecondButton();

    UINT GetUserId() const { return m_nUserId; }
    int GetMessageType() const { return m_nMessageType; }

private:
    // The skinned edit with its background chosen before it is subclassed
    // (the edit makes its brush then).
    class CMessageEdit : public CODEdit {
    public:
        void SetBackColor(COLORREF colour) { m_BackColor = colour; }
    };

    void End(int result);
    // "Where am I": 0 switches later questions off (the check box), else 1.
    void StoreWhereAmI();

    CODStatic m_Picture;
    CODStatic m_Title;
    CMessageEdit m_Message;
    CODStatic m_Label;
    CGraphicButton m_Ok{0xFFFFFF, 0};
    CGraphicButton m_Second{0xFFFFFF, 0};
    CGraphicButton m_Cancel{0xFFFFFF, 0};
    CCheckButton m_Check;
    int m_nMessageType;
    CBaseBitmap m_UserPicture;
    CString m_DisplayName;
    UINT m_nUserId;
    CString m_MessageText;

    DECLARE_MESSAGE_MAP()
};
