#include "CChatView.h"

#include <algorithm>

#include "CBaseMsgBox.h"
#include "CCapMan.h"
#include "CMainDlg.h"
#include "CTextProps.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "IIM_Controller.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SGuiUserInfo.h"
#include "platform/CrtStrings.h"
#include "platform/Text.h"
#include "platform/ui/CDC.h"
#include "platform/ui/afx/MessageMap.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

// Tooltips of the links, the window's title and icon, the tab image, the
// pictures without a picture of their own, the time's suffixes, the block
// question, the undelivered message and the page that needs a network.
constexpr UINT kProfileTip = IDS_162;
constexpr UINT kSendTip = IDS_17;
constexpr UINT kBlockTip = IDS_22;
constexpr UINT kTitle = IDS_51;
constexpr UINT kWindowIcon = IDI_136;
constexpr UINT kTabImage = IDB_396;
constexpr UINT kNoPicture = IDB_255;
constexpr UINT kMorning = IDS_28;
constexpr UINT kAfternoon = IDS_29;
constexpr UINT kBlockQuestion = IDS_108;
constexpr UINT kNotDelivered = IDS_36;
constexpr UINT kNeedsNetwork = IDS_286;
// The block question's box: yes and no, its kind of picture, its template.
constexpr UINT kQuestionTemplate = 559;
constexpr int kTabImageSize = 10;
// Text heights of the name, the location and the links.
constexpr int kNameHeight = 16;
constexpr int kSmallHeight = 14;
constexpr COLORREF kPanelColor = 0xFFFFFF;
// An 8-bit name buffer's size (the chat's names are cut to one less).
constexpr int kNameBytes = 260;

CString CutName(const CString& name) {
    if (name.GetLength() <= CChatView::SHOWN_NAME_CHARS) return name;
    int end = CChatView::SHOWN_NAME_CHARS;
    // Never half of a character.
    const WCHAR last = name.GetAt(end - 1);
    if (last >= 0xD800 && last <= 0xDBFF) --end;
    return name.Left(end) + u"..";
}

// At most `chars` units, never ending inside a surrogate pair.
std::u16string CutUnits(std::u16string text, size_t chars) {
    if (text.size() <= chars) return text;
    size_t end = chars;
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    text.resize(end);
    return text;
}

// UTF-8 cut to fit a name buffer with its terminator, on a character's end.
std::string CutUtf8(std::string text) {
    if (text.size() <= static_cast<size_t>(kNameBytes - 1)) return text;
    size_t end = kNameBytes - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

CString TwoDigits(int value) {
    CString text;
    if (value < 10) text += u"0";
    text += NResMan::FormatString(u"%d", value);
    return text;
}

CString DisplayName(const CRefCountPtr<SGuiUserInfo>& user) {
    return user ? CString(user->m_nickName.c_str()) : CString();
}

}  // namespace

IMPLEMENT_DYNCREATE(CChatView, CBaseDlg)

BEGIN_MESSAGE_MAP(CChatView, CBaseDlg)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_NOTIFY(TCN_SELCHANGE, CChatView::TABS_ID, &CChatView::OnTabChange)
    ON_WM_SHOWWINDOW()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CChatView::CChatView() : CBaseDlg(TEMPLATE_ID, nullptr) {}

CChatView::CChatView(const CRefCountPtr<SGuiUserInfo>& first) : CBaseDlg(TEMPLATE_ID, nullptr), m_First(first) {
    if (first) m_Conversations.push_back(SChatConversation{first, CString(), CString()});
}

CChatView::~CChatView() {
    // The children go with the window, before the objects that hold them.
    if (m_hWnd) DestroyWindow();
}

BOOL CChatView::Create() { return CBaseDlg::Create(TEMPLATE_ID, nullptr); }

const SChatConversation* CChatView::GetConversation(int index) const {
    if (index < 0 || index >= GetConversationCount()) return nullptr;
    return &m_Conversations[static_cast<size_t>(index)];
}

BOOL CChatView::OnInitDialog() {
    CBaseDlg::OnInitDialog();
    SubClass(m_Tabs, TABS_ID);
    SubClass(m_OwnFrame, OWN_FRAME_ID);
    SubClass(m_PartnerFrame, PARTNER_FRAME_ID);
    SubClass(m_PartnerLocation, PARTNER_LOCATION_ID);
    SubClass(m_SendLink, SEND_LINK_ID);
    SubClass(m_PartnerName, PARTNER_NAME_ID);
    SubClass(m_ProfileLink, PROFILE_LINK_ID);
    SubClass(m_BlockLink, BLOCK_LINK_ID);
    SubClass(m_PartnerPictureArea, PARTNER_PICTURE_ID);
    SubClass(m_OwnPictureArea, OWN_PICTURE_ID);
    SubClass(m_DirectionIconArea, DIRECTION_ICON_ID);
    m_nCurrent = 0;

    // The tab image before each partner's name.
    m_TabImages.Create(kTabImageSize, kTabImageSize, ILC_COLOR24, 1, 1);
    m_TabImage.LoadBitmapW(kTabImage);
    if (m_TabImage.IsValid()) m_TabImages.Add(&m_TabImage, static_cast<CBitmap*>(nullptr));
    m_hOldTabImages = m_Tabs.SetImageList(m_TabImages);
    if (!m_Conversations.empty()) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT | TCIF_IMAGE;
        CString name = DisplayName(m_Conversations.front().partner);
        tab.pszText = const_cast<LPWSTR>(name.GetString());
        tab.iImage = 0;
        m_Tabs.InsertItem(0, &tab);
    }

    // The links, and the texts on the white panels.
    struct SLink {
        CODStatic& link;
        UINT tip;
        bool underline;
    };
    for (const SLink& l : {SLink{m_ProfileLink, kProfileTip, true}, SLink{m_SendLink, kSendTip, false},
                           SLink{m_BlockLink, kBlockTip, false}}) {
        CTextProps props = NTextProps::BoldStaticProps;
        props.m_FontHeight = kSmallHeight;
        props.m_TextColor = LINK_COLOR;
        props.m_IsUnderline = l.underline;
        l.link.SetHyperLink(this, true, props);
        l.link.SetProps(props);
        SetToolTipText(l.link, l.tip);
    }
    for (CODStatic* onPanel : {&m_BlockLink, &m_ProfileLink, &m_PartnerName, &m_PartnerLocation})
        onPanel->SetTextBackGround(kPanelColor);
    m_SendLink.SetTextBackGround(BACK_COLOR);
    CTextProps nameProps = NTextProps::BoldStaticProps;
    nameProps.m_FontHeight = kNameHeight;
    m_PartnerName.SetProps(nameProps);
    CTextProps locationProps = NTextProps::BoldStaticProps;
    locationProps.m_FontHeight = kSmallHeight;
    m_PartnerLocation.SetProps(locationProps);

    for (CODStatic* area : {&m_PartnerPictureArea, &m_OwnPictureArea, &m_DirectionIconArea}) area->ShowWindow(SW_HIDE);
    if (CWnd* input = GetDlgItem(INPUT_ID)) {
        input->SendMessage(EM_LIMITTEXT, INPUT_LIMIT);
        input->SetFocus();
    }

    SetTimer(BLINK_TIMER, BLINK_MS, nullptr);
    m_Tabs.CreateFonts();
    if (HICON icon = NResMan::LoadResIcon(kWindowIcon)) {
        CBaseDlg::SetIcon(icon, TRUE);
        CBaseDlg::SetIcon(icon, FALSE);
    }
    ShowCurrentConversation();
    // The input line has the focus.
    return FALSE;
}

void CChatView::AddConversation(const CRefCountPtr<SGuiUserInfo>& user, bool select) {
    if (!user) return;
    const CString name = DisplayName(user);
    for (int i = 0; i < GetConversationCount(); ++i) {
        if (DisplayName(m_Conversations[static_cast<size_t>(i)].partner) != name) continue;
        if (select) MakeCurrent(i);
        return;
    }
    m_Conversations.push_back(SChatConversation{user, CString(), CString()});
    const int index = GetConversationCount() - 1;
    if (m_Tabs.m_hWnd) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT | TCIF_IMAGE;
        tab.pszText = const_cast<LPWSTR>(name.GetString());
        tab.iImage = 0;
        m_Tabs.InsertItem(index, &tab);
    }
    if (select) MakeCurrent(index);
}

void CChatView::MakeCurrent(int index) {
    // What the user typed stays with the conversation it was typed for.
    if (index != m_nCurrent) SaveDraft();
    m_nCurrent = index;
    if (!m_hWnd) return;
    m_Tabs.SetCurSel(index);
    ShowCurrentConversation();
    ScrollHistoryToEnd();
    RepaintPictures();
}

void CChatView::ClearView() {
    m_Title = NResMan::LoadResString(kTitle);
    m_PartnerPicturePath.Empty();
    m_PartnerNameText.Empty();
    m_OwnNickName.Empty();
    m_PartnerLocationText.Empty();
    m_hDirectionIcon = nullptr;
    if (!m_hWnd) return;
    m_PartnerName.SetWindowTextW(u"");
    m_PartnerLocation.SetWindowTextW(u"");
    SetWindowText(m_Title);
    SetDlgItemText(HISTORY_ID, u"");
    SetDlgItemText(INPUT_ID, u"");
    ShowWindow(SW_HIDE);
}

void CChatView::ShowCurrentConversation() {
    const SChatConversation* current = GetConversation(m_nCurrent);
    if (!current || !current->partner) {
        ClearView();
        return;
    }
    const CRefCountPtr<SGuiUserInfo> partner = current->partner;
    m_PartnerNameText = DisplayName(partner);
    m_Title = NResMan::LoadResString(kTitle) + u"  " + m_PartnerNameText;
    m_PartnerPicturePath = CString(partner->m_secondPicturePath.c_str());
    m_PartnerLocationText = GetPartnerDistanceText(partner);
    const UINT direction = GetPartnerDirectionIcon(partner);
    m_hDirectionIcon = direction != 0 ? NResMan::LoadResIcon(direction) : nullptr;
    m_OwnNickName = CString(CUserPrefs::GetInstance().GetNickName().c_str());
    if (!m_hWnd) return;
    m_PartnerName.SetWindowTextW(CutName(m_PartnerNameText));
    m_PartnerLocation.SetWindowTextW(CutName(m_PartnerLocationText));
    SetWindowText(m_Title);

    m_PartnerPicture.Release();
    if (m_PartnerPicturePath.IsEmpty() || !m_PartnerPicture.SetBitmap(m_PartnerPicturePath.GetString()))
        m_PartnerPicture.LoadBitmapW(kNoPicture);
    m_OwnPicture.Release();
    const CString ownPath = GetOwnPicturePath();
    if (ownPath.IsEmpty() || !m_OwnPicture.SetBitmap(ownPath.GetString())) m_OwnPicture.LoadBitmapW(kNoPicture);

    SetDlgItemText(HISTORY_ID, current->history);
    SetDlgItemText(INPUT_ID, current->draft);
}

CString CChatView::GetPartnerDistanceText(const CRefCountPtr<SGuiUserInfo>& user) {
    return g_pMainDlg ? g_pMainDlg->GetUserDistanceText(user) : CString();
}

UINT CChatView::GetPartnerDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user) {
    return g_pMainDlg ? g_pMainDlg->GetUserDirectionIcon(user) : 0;
}

CString CChatView::GetOwnPicturePath() { return g_pMainDlg ? g_pMainDlg->GetProfileText() : CString(); }

CString CChatView::FormatTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return FormatTime(now);
}

CString CChatView::FormatTime(const SYSTEMTIME& time) {
    // The hours after noon count from 1 again; the hours up to noon keep
    // their number (00:15 stays 00).
    int hour = time.wHour;
    UINT suffix = kMorning;
    if (hour > 12) {
        hour -= 12;
        suffix = kAfternoon;
    }
    return TwoDigits(hour) + u":" + TwoDigits(time.wMinute) + u":" + TwoDigits(time.wSecond) + u" " +
           NResMan::LoadResString(suffix);
}

CString CChatView::GetSenderName(const std::string& jid) {
    std::string name = CCapMan::GetUserFromJabberName(jid);
    if (name.empty()) {
        // No name and number: the id's part before the domain.
        name = jid.substr(0, std::min(jid.find('@'), jid.find('/')));
        name = CCapMan::ConvertNameJabberToZuvo(name);
    }
    std::u16string shown = zuvo::text::FromUtf8(name);
    // A name stays on its line.
    for (char16_t& c : shown)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
    return CString(CutUnits(std::move(shown), SENDER_NAME_CHARS));
}

void CChatView::GetPartnerJabberId(std::string& id) {
    id.clear();
    const SChatConversation* current = GetConversation(m_nCurrent);
    if (!current || !current->partner) return;
    // The chat's names are UTF-8, escaped as the chat server's accounts are.
    const std::string name = CCapMan::ConvertNameZuvoToJabber(
        CutUtf8(zuvo::text::ToUtf8(current->partner->m_nickName.c_str())));
    id = CCapMan::CreateFriendJabberName(name, std::to_string(static_cast<int>(current->partner->m_userId)));
}

CString CChatView::GetInputText() {
    CString text;
    if (m_hWnd) GetDlgItemText(INPUT_ID, text);
    return text;
}

int CChatView::AppendToHistory(CString& history, const CString& line) {
    history += line;
    if (history.GetLength() <= HISTORY_KEEP_CHARS + HISTORY_KEEP_CHARS / 4) return 0;
    // The oldest lines go whole: the cut ends after a line break.
    const int from = history.GetLength() - HISTORY_KEEP_CHARS;
    int cut = from;
    while (cut > 0 && !(history.GetAt(cut - 1) == u'\n')) --cut;
    history.Delete(0, cut);
    return cut;
}

void CChatView::ShowHistory() {
    if (const SChatConversation* current = GetConversation(m_nCurrent); current && m_hWnd)
        SetDlgItemText(HISTORY_ID, current->history);
}

void CChatView::ShowAppendedLine(const CString& line, int cut) {
    const SChatConversation* current = GetConversation(m_nCurrent);
    CWnd* edit = m_hWnd ? GetDlgItem(HISTORY_ID) : nullptr;
    if (!current || !edit) return;
    // The edit shows the history as it was before the line: otherwise (never
    // shown yet, or changed by someone else) it gets the whole history.
    const int shown = edit->GetWindowTextLength();
    if (shown + line.GetLength() - cut != current->history.GetLength() || shown < cut) {
        ShowHistory();
        return;
    }
    // The history's bound is the view's, not the edit's typing limit.
    edit->SendMessage(EM_SETLIMITTEXT, 0, 0);
    if (cut > 0) {
        edit->SendMessage(EM_SETSEL, 0, cut);
        edit->SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
    }
    const int end = shown - cut;
    edit->SendMessage(EM_SETSEL, end, end);
    edit->SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.GetString()));
}

void CChatView::SendCurrentMessage() {
    const CString text = GetInputText();
    if (m_nCurrent < 0 || m_nCurrent >= GetConversationCount()) return;
    SChatConversation& current = m_Conversations[static_cast<size_t>(m_nCurrent)];
    current.draft.Empty();
    if (!text.IsEmpty()) {
        InstantMessaging::MsgInfo_t msg;
        msg.text = new WCHAR[static_cast<size_t>(text.GetLength()) + 1];
        std::copy_n(text.GetString(), text.GetLength() + 1, msg.text);
        CCapMan& cap = CCapMan::GetInstance();
        msg.from = cap.GetJabberUserName();
        GetPartnerJabberId(msg.to);
        if (!cap.SendImMsg(&msg, false)) {
            // Not queued (the chat is stopped): the text stays in the input
            // line and the user hears that it did not go.
            delete[] msg.text;
            current.draft = text;
            NMsgBox::ShowSysMsgBox(NResMan::FormatString(kNotDelivered, m_PartnerNameText.GetString()).GetString(),
                                   nullptr);
        } else {
            SetDlgItemText(INPUT_ID, u"");
            // The user's own text goes in as an argument, never as a format.
            const CString line = u"  " + GetTimeText() + u"   " + m_OwnNickName + u":\r\n  " + text + u"\r\n\r\n";
            ShowAppendedLine(line, AppendToHistory(current.history, line));
        }
    }
    ScrollHistoryToEnd();
}

void CChatView::ReceiveMessage(const InstantMessaging::MsgInfo_t* msg) {
    if (!msg) return;
    const CString sender = GetSenderName(msg->from);
    const CString text = msg->text ? CString(msg->text) : CString();
    const CString line = u"  " + GetTimeText() + u"   " + sender + u":\r\n  " + text + u"\r\n\r\n";
    for (int i = 0; i < GetConversationCount(); ++i) {
        SChatConversation& conversation = m_Conversations[static_cast<size_t>(i)];
        if (!conversation.partner || _wcsicmp(DisplayName(conversation.partner), sender) != 0) continue;
        const int cut = AppendToHistory(conversation.history, line);
        if (i == m_nCurrent) ShowAppendedLine(line, cut);
        else if (m_Tabs.m_hWnd) m_Tabs.SetHighlight(i, true);
    }
    if (!m_hWnd) return;
    if (CWnd* input = GetDlgItem(INPUT_ID); input && IsWindowVisible()) input->SetFocus();
    ScrollHistoryToEnd();
}

void CChatView::BlockCurrentPartner() {
    if (!GetConversation(m_nCurrent)) return;
    CTwoButMsgBox box(NResMan::FormatString(kBlockQuestion, m_PartnerNameText.GetString()).GetString(), nullptr,
                      eButtonsYesNo, eMsgBoxType2, false, kQuestionTemplate);
    if (box.DoModal() != IDOK) return;
    std::string partner;
    GetPartnerJabberId(partner);
    CCapMan::GetInstance().BlockUser(partner);
    CloseCurrentConversation();
    RepaintPictures();
}

void CChatView::CloseCurrentConversation() {
    if (m_nCurrent < 0 || m_nCurrent >= GetConversationCount()) return;
    if (m_Tabs.m_hWnd) m_Tabs.DeleteTab(m_nCurrent);
    m_Conversations.erase(m_Conversations.begin() + m_nCurrent);
    m_nCurrent = std::max(m_nCurrent - 1, 0);
    if (!m_Conversations.empty() && m_Tabs.m_hWnd) m_Tabs.SetCurSel(m_nCurrent);
    ShowCurrentConversation();
}

void CChatView::SaveDraft() {
    if (m_nCurrent < 0 || m_nCurrent >= GetConversationCount() || !m_hWnd) return;
    m_Conversations[static_cast<size_t>(m_nCurrent)].draft = GetInputText();
}

void CChatView::ScrollHistoryToEnd() {
    CWnd* history = m_hWnd ? GetDlgItem(HISTORY_ID) : nullptr;
    if (!history) return;
    // At its end at once, so that its next paint shows the end: a history
    // set anew starts at its top, and only scrolling later would paint it
    // twice per message. The posted scroll follows what comes before it in
    // the queue (a later layout); at the end already, it changes nothing.
    history->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    history->PostMessage(WM_VSCROLL, SB_BOTTOM, 0);
}

void CChatView::RepaintPictures() {
    if (!m_hWnd) return;
    for (CODStatic* area : {&m_PartnerPictureArea, &m_DirectionIconArea, &m_OwnPictureArea}) {
        const CRect rc = GetCtrlRect(*area);
        InvalidateRect(&rc);
    }
}

void CChatView::OnTabChange(NMHDR*, LRESULT* result) {
    SaveDraft();
    m_nCurrent = m_Tabs.GetCurSel();
    m_Tabs.SetHighlight(m_nCurrent, false);
    ShowCurrentConversation();
    ScrollHistoryToEnd();
    RepaintPictures();
    if (result) *result = 0;
}

void CChatView::OnShowWindow(BOOL show, UINT status) {
    CBaseDlg::OnShowWindow(show, status);
    if (!show) {
        SaveDraft();
        return;
    }
    m_Tabs.SetHighlight(m_nCurrent, false);
    ShowCurrentConversation();
    if (CWnd* input = GetDlgItem(INPUT_ID)) input->SetFocus();
    RepaintPictures();
    ScrollHistoryToEnd();
}

void CChatView::OnOK() { SendCurrentMessage(); }

void CChatView::OnCancel() {
    SaveDraft();
    CBaseDlg::OnCancel();
}

BOOL CChatView::PreTranslateMessage(MSG* msg) {
    if (!msg || !m_hWnd) return CBaseDlg::PreTranslateMessage(msg);
    HWND history = ::GetDlgItem(m_hWnd, HISTORY_ID);
    HWND input = ::GetDlgItem(m_hWnd, INPUT_ID);
    HWND focus = ::GetFocus();
    switch (msg->message) {
    case WM_KEYDOWN:
        if (focus == history && history) {
            // The history is read only, but what it shows can be copied.
            switch (msg->wParam) {
            case VK_CONTROL: m_bCopyPending = true; return TRUE;
            case 'C':
                if (!m_bCopyPending) return TRUE;
                m_bCopyPending = false;
                return CBaseDlg::PreTranslateMessage(msg);
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN: return CBaseDlg::PreTranslateMessage(msg);
            default: return TRUE;
            }
        }
        if (focus == input && input && msg->wParam == VK_RETURN) {
            SendCurrentMessage();
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        if (msg->hwnd == m_Tabs.m_hWnd) m_nTabAtButtonDown = m_nCurrent;
        break;
    case WM_LBUTTONUP:
        if (msg->hwnd == m_Tabs.m_hWnd && focus == m_Tabs.m_hWnd) {
            const POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
            int hit = 0;
            for (int i = 0; i < m_Tabs.GetItemCount(); ++i) {
                CRect rc;
                if (m_Tabs.GetItemRect(i, &rc) && rc.PtInRect(at)) {
                    hit = i;
                    break;
                }
            }
            // A click that selected another tab does not close it too.
            const bool wasCurrent = m_nTabAtButtonDown == hit;
            m_nTabAtButtonDown = -1;
            if (hit == m_nCurrent && wasCurrent) {
                CloseCurrentConversation();
                RepaintPictures();
            }
            return TRUE;
        }
        break;
    case WM_RBUTTONDOWN:
        if (msg->hwnd == history) return TRUE;
        break;
    default: break;
    }
    return CBaseDlg::PreTranslateMessage(msg);
}

BOOL CChatView::OnEraseBkgnd(CDC* dc) { return CDialog::OnEraseBkgnd(dc); }

void CChatView::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, BACK_COLOR);
    CPen pen(PS_SOLID, 1, kPanelColor);
    CBrush brush(kPanelColor);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    for (CODStatic* frame : {&m_PartnerFrame, &m_OwnFrame}) {
        const CRect rc = GetCtrlRect(*frame);
        dc.Rectangle(&rc);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    if (!m_PartnerNameText.IsEmpty()) {
        m_PartnerPicture.Draw(&dc, GetCtrlRect(m_PartnerPictureArea).TopLeft());
        if (m_hDirectionIcon) {
            const CRect rc = GetCtrlRect(m_DirectionIconArea);
            ::DrawIconEx(dc.GetSafeHdc(), rc.left, rc.top, m_hDirectionIcon, DIRECTION_ICON_SIZE, DIRECTION_ICON_SIZE,
                         0, nullptr, DI_NORMAL);
        }
    }
    if (!m_OwnNickName.IsEmpty()) m_OwnPicture.Draw(&dc, GetCtrlRect(m_OwnPictureArea).TopLeft());
}

void CChatView::OnLinkClicked(UINT controlId) {
    switch (controlId) {
    case PROFILE_LINK_ID:
        if (const SChatConversation* current = GetConversation(m_nCurrent); current && current->partner)
            if (NZuvoWeb::GoToProfilePage(current->partner->m_userId) == NZuvoWeb::WEB_ERR_NO_NETWORK)
                NMsgBox::ShowInfoMsg(kNeedsNetwork);
        break;
    case SEND_LINK_ID: SendCurrentMessage(); break;
    case BLOCK_LINK_ID: BlockCurrentPartner(); break;
    default: break;
    }
}

void CChatView::OnDestroy() {
    CBaseDlg::OnDestroy();
    KillTimer(BLINK_TIMER);
    // The tab strip gets back the list it had (ours goes with the view).
    if (m_Tabs.m_hWnd) m_Tabs.SetImageList(m_hOldTabImages);
}

HBRUSH CChatView::OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor) {
    if (ctl && ctl->GetDlgCtrlID() == static_cast<int>(HISTORY_ID)) {
        if (!m_HistoryBrush.GetSafeHandle()) m_HistoryBrush.CreateSolidBrush(kPanelColor);
        dc->SetBkColor(kPanelColor);
        return m_HistoryBrush;
    }
    return CBaseDlg::OnCtlColor(dc, ctl, ctlColor);
}

void CChatView::OnTimer(UINT_PTR id) {
    CBaseDlg::OnTimer(id);
    if (id == BLINK_TIMER && m_Tabs.m_hWnd) m_Tabs.ToggleHighlightShade();
}
