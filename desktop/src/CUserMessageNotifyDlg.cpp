/*
 * Shows one received community message and turns the pressed button into an answer. Open builds
 * the object and its window; OnInitDialog fills the controls and, by m_nMessageType, relabels or
 * hides buttons. OnOK and OnSecondButton branch on the same type to reply through CCapLogic or to
 * store the "Where am I" value, while OnCancel does neither. All three finish in End, which must
 * stay their last step because it can destroy the object.
 */
#include "CUserMessageNotifyDlg.h"

#include "CCapLogic.h"
#include "CProperty.h"
#include "CTextProps.h"
#include "NGuiGlobals.h"
#include "CBaseMsgBox.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "UserPicture.h"

namespace {

constexpr UINT kTitleText = 277;
constexpr UINT kAcceptText = 280;
constexpr UINT kShowLocationText = 278;
constexpr UINT kNoInternetText = 286;
constexpr UINT kDefaultPicture = 74;
constexpr UINT kNameChars = 15;
constexpr int kLocationPage = 14;
// COLORREF keeps blue in the high byte and red in the low one, so 0xFFF8F0 is red F0, green F8,
// blue FF: a very light blue.
constexpr COLORREF kMessageBackColour = 0xFFF8F0;
constexpr COLORREF kReadOnlyColour = 0xFFFFFF;
constexpr COLORREF kDisabledTextColour = 0x000000;
constexpr COLORREF kCheckFillColour = 0xEBF5F4;
const RECT kPictureRect{2, 2, 72, 72};
const WCHAR* const kWhereAmIVal = u"Where am I";
const WCHAR* const kNoMoreQuestionsText = u"Don't show 'where are you' messages again";

// A null text gives an empty string, and up to 10000 units pass unchanged. Of 10001 units the
// first 10000 stay and the ellipsis is added; if the unit at index 9999 is a high surrogate, only
// 9999 stay before it.
CString ShownText(const WCHAR* text) {
    std::u16string shown = text ? text : u"";
    if (shown.size() > static_cast<size_t>(CUserMessageNotifyDlg::MAX_SHOWN_CHARS)) {
        size_t cut = CUserMessageNotifyDlg::MAX_SHOWN_CHARS;
        // Never half of a surrogate pair.
        if (shown[cut - 1] >= 0xD800 && shown[cut - 1] <= 0xDBFF) --cut;
        shown.resize(cut);
        shown += u'\u2026';
    }
    return CString(shown.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CUserMessageNotifyDlg, CDialogBox)
    ON_BN_CLICKED(CUserMessageNotifyDlg::IDC_SECOND, &CUserMessageNotifyDlg::OnSecondButton)
END_MESSAGE_MAP()

CUserMessageNotifyDlg::CUserMessageNotifyDlg(CWnd* parent, const WCHAR* displayName, UINT userId, HBITMAP picture,
                                             int messageType, const WCHAR* text)
    : CDialogBox(TEMPLATE_ID, parent, 0),
      m_nMessageType(messageType),
      m_DisplayName(displayName ? displayName : u""),
      m_nUserId(userId),
      m_MessageText(ShownText(text)) {
    if (picture) m_UserPicture.SetBitmap(NUserPicture::Copy(picture), false);
}

CUserMessageNotifyDlg::~CUserMessageNotifyDlg() = default;

CUserMessageNotifyDlg* CUserMessageNotifyDlg::Open(CWnd* parent, const WCHAR* displayName, UINT userId, HBITMAP picture,
                                                   int messageType, const WCHAR* text) {
    auto* dlg = new CUserMessageNotifyDlg(parent, displayName, userId, picture, messageType, text);
    if (!dlg->Create(parent)) {
        delete dlg;
        return nullptr;
    }
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}

BOOL CUserMessageNotifyDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_Picture, IDC_PICTURE);
    SubClass(m_Title, IDC_TITLE);
    m_Message.SetBackColor(kMessageBackColour);
    SubClass(m_Message, IDC_MESSAGE);
    SubClass(m_Label, IDC_LABEL);
    SubClass(m_Ok, IDOK);
    SubClass(m_Second, IDC_SECOND);
    SubClass(m_Cancel, IDCANCEL);
    m_Check.SetFillColor(kCheckFillColour);
    SubClass(m_Check, IDC_CHECK);

    m_Picture.MoveWindow(kPictureRect.left, kPictureRect.top, kPictureRect.right - kPictureRect.left,
                         kPictureRect.bottom - kPictureRect.top);
    if (m_UserPicture.IsValid()) m_Picture.SetBitmap(static_cast<HBITMAP>(m_UserPicture.GetSafeHandle()), false);
    else m_Picture.SetBitmap(kDefaultPicture, false, true);

    m_Message.SendMessage(EM_SETREADONLY, TRUE, 0);
    m_Message.SetDisableColor(kReadOnlyColour);
    m_Message.SetEditTextColor(kDisabledTextColour);
    // The sender's name and text are shown as text, never used as a format.
    const CString name = NGuiGlobals::CutStr(m_DisplayName.GetString(), kNameChars);
    m_Title.SetWindowTextW(NResMan::FormatString(kTitleText, name.GetString()).GetString());
    m_Title.SetProps(NTextProps::BoldStaticProps);
    m_Message.SetWindowTextW(m_MessageText.GetString());

    CWnd* focus = &m_Ok;
    if (m_nMessageType == TYPE_FRIEND_REQUEST) {
        // Ticked from the start, so OK pressed without touching the box sends
        // eMsgItemFriendAcceptAuto.
        m_Check.Check(true);
        m_Ok.Update(kAcceptText, 0, true);
    } else if (m_nMessageType == TYPE_WHERE_ARE_YOU) {
        m_Check.Check(false);
        m_Check.SetWindowText(kNoMoreQuestionsText);
        m_Ok.ShowWindow(SW_HIDE);
        m_Cancel.ShowWindow(SW_HIDE);
        m_Label.ShowWindow(SW_HIDE);
        m_Second.SetWindowText(NResMan::LoadResString(kShowLocationText).GetString());
        // The one button left stands where the dialog's last button stood.
        const CRect last = GetCtrlRect(m_Cancel);
        const CRect second = GetCtrlRect(m_Second);
        m_Second.SetWindowPos(nullptr, last.right - second.Width(), second.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        focus = &m_Second;
    }
    focus->SetFocus();
    return FALSE;  // the focus was set
}

// The edit is read before End, since its window is gone afterwards. The acceptance carries the
// text as shown, so a message that ShownText cut is sent in its cut form.
void CUserMessageNotifyDlg::OnOK() {
    m_MessageText = m_Message.GetText(true);
    if (m_nMessageType == TYPE_FRIEND_REQUEST)
        CCapLogic::GetInstance().SendUserMessage(m_nUserId,
                                                 m_Check.IsChecked() ? eMsgItemFriendAcceptAuto : eMsgItemFriendAccept,
                                                 m_MessageText.GetString());
    else if (m_nMessageType == TYPE_WHERE_ARE_YOU) StoreWhereAmI();
    End(IDOK);
}

void CUserMessageNotifyDlg::OnSecondButton() {
    if (m_nMessageType == TYPE_FRIEND_REQUEST) {
        CCapLogic::GetInstance().SendUserMessage(m_nUserId, eMsgItemFriendDecline, u"");
    } else if (m_nMessageType == TYPE_WHERE_ARE_YOU) {
        // The check box is read before the page's box may take the focus.
        const bool checked = m_Check.IsChecked();
        if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(kLocationPage)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
            NMsgBox::ShowInfoMsg(kNoInternetText);
        // Stored whether or not the page could be opened. It uses the state read above, where
        // StoreWhereAmI would read the box again.
        CProperty(kWhereAmIVal, u"").Set(checked ? 0u : 1u);
    }
    End(IDOK);
}

// Sends no answer to a friend request and leaves "Where am I" as it was, even if the check box was
// changed.
void CUserMessageNotifyDlg::OnCancel() { End(IDCANCEL); }

void CUserMessageNotifyDlg::StoreWhereAmI() { CProperty(kWhereAmIVal, u"").Set(m_Check.IsChecked() ? 0u : 1u); }

// The result matters only to a modal run; a dialog made by Open is modeless, so its value is
// dropped.
void CUserMessageNotifyDlg::End(int result) {
    // Ending a modeless dialog would only hide it: it goes with its window,
    // and this object with it. Nothing may touch the object after this.
    if (m_bModeless) DestroyWindow();
    else EndDialog(result);
}
