/*
 * Lets the user edit a friend request and sends it to one receiver. Open creates the dialog,
 * OnInitDialog puts the receiver's name into the title and the default text, and OnOK checks the
 * length before handing the text to CCapLogic. OnOK and OnCancel both close through End, after
 * which no member may be used.
 */
#include "CUserMessageReqDlg.h"

#include "CCapLogic.h"
#include "CTextProps.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "UserPicture.h"

namespace {

constexpr UINT kRequestText = 274;
constexpr UINT kTitleText = 107;
constexpr UINT kTooLongText = 1715;
constexpr UINT kDefaultPicture = 74;
constexpr UINT kNameChars = 15;
// COLORREF has red in its low byte, so this is a strong red, not a blue.
constexpr COLORREF kErrorColour = 0x0000EE;
constexpr COLORREF kReadOnlyColour = 0xFFFFFF;
const RECT kPictureRect{2, 2, 72, 72};

}  // namespace

CUserMessageReqDlg::CUserMessageReqDlg(CWnd* parent, UINT userId, const WCHAR* displayName, HBITMAP picture)
    : CDialogBox(TEMPLATE_ID, parent, 0), m_nUserId(userId), m_DisplayName(displayName ? displayName : u"") {
    if (picture) m_UserPicture.SetBitmap(NUserPicture::Copy(picture), false);
}

CUserMessageReqDlg::~CUserMessageReqDlg() = default;

// The caller does not own the returned pointer and must not use it once the window has been
// destroyed.
CUserMessageReqDlg* CUserMessageReqDlg::Open(CWnd* parent, UINT userId, const WCHAR* displayName, HBITMAP picture) {
    auto* dlg = new CUserMessageReqDlg(parent, userId, displayName, picture);
    if (!dlg->Create(parent)) {
        delete dlg;
        return nullptr;
    }
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}

BOOL CUserMessageReqDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_Title, IDC_TITLE);
    SubClass(m_Picture, IDC_PICTURE);
    SubClass(m_Error, IDC_ERROR);
    SubClass(m_Text, IDC_TEXT);
    SubClass(m_Ok, IDOK);
    SubClass(m_Cancel, IDCANCEL);

    m_Picture.MoveWindow(kPictureRect.left, kPictureRect.top, kPictureRect.right - kPictureRect.left,
                         kPictureRect.bottom - kPictureRect.top);
    if (m_UserPicture.IsValid()) m_Picture.SetBitmap(static_cast<HBITMAP>(m_UserPicture.GetSafeHandle()), false);
    else m_Picture.SetBitmap(kDefaultPicture, false, true);

    // The name is another user's: an argument of the texts, never a format.
    const CString name = NGuiGlobals::CutStr(m_DisplayName.GetString(), kNameChars);
    m_Text.SetDisableColor(kReadOnlyColour);
    if (m_nMode == MODE_FRIEND_REQUEST) {
        m_Text.SetWindowTextW(NResMan::FormatString(kRequestText, name.GetString()).GetString());
        m_Title.SetWindowTextW(NResMan::FormatString(kTitleText, name.GetString()).GetString());
    }
    m_Title.SetProps(NTextProps::BoldStaticProps);
    m_Error.SetWindowTextW(u"");
    m_Ok.SetFocus();
    return FALSE;  // the focus was set
}

void CUserMessageReqDlg::OnOK() {
    m_MessageText = m_Text.GetText(true);
    // The length counts UTF-16 units, so a character outside the basic plane takes two. 253 units
    // are sent; 254 show the error line and return before End, leaving the edit's text in place
    // for shortening.
    if (m_MessageText.GetLength() > MAX_TEXT_CHARS) {
        m_Error.SetTextColor(kErrorColour, FALSE);
        m_Error.SetWindowTextW(NResMan::FormatString(kTooLongText, u"").GetString());
        return;
    }
    if (m_nMode == MODE_FRIEND_REQUEST)
        CCapLogic::GetInstance().SendUserMessage(m_nUserId, eMsgItemFriendRequest, m_MessageText.GetString());
    End(IDOK);
}

void CUserMessageReqDlg::OnCancel() { End(IDCANCEL); }

// The result is used only when the dialog runs modal; for one made by Open it is dropped.
void CUserMessageReqDlg::End(int result) {
    // Ending a modeless dialog would only hide it: it goes with its window,
    // and this object with it. Nothing may touch the object after this.
    if (m_bModeless) DestroyWindow();
    else EndDialog(result);
}
