#include "CRegUserWiz.h"

#include <algorithm>
#include <cstring>

#include "CBaseMsgBox.h"
#include "CCapLogic.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CTextProps.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NUserReg.h"
#include "NZuvoWeb.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Strings of the wizard.
constexpr UINT kCaptionText = 34;
constexpr UINT kNextText = 33;
constexpr UINT kNoNetworkText = 286;
constexpr UINT kEmailInvalidText = 634;
constexpr UINT kEmailEmptyText = 635;
constexpr UINT kNickEmptyText = 636;
constexpr UINT kPasswordEmptyText = 637;
constexpr UINT kConfirmEmptyText = 638;
constexpr UINT kPasswordShortText = 639;
constexpr UINT kPasswordLongText = 640;
constexpr UINT kPasswordMismatchText = 642;
constexpr UINT kNickLongText = 1713;
constexpr UINT kRetryEmailInvalidText = 1668;

// Pictures of the skin.
constexpr UINT kWindowIcon = 136;
constexpr UINT kMarkBitmap = 93;
constexpr UINT kErrorMarkBitmap = 94;
constexpr UINT kPage1Bitmap = 90;
constexpr UINT kPage2Bitmap = 91;
constexpr UINT kPage3Bitmap = 92;
// The skin's turning arc and its control on page 3.
constexpr UINT kProgressGif = 344;
constexpr UINT kProgressControlId = 1844;

// The web pages the wizard opens: the community's terms, and the page a
// new user sees first.
constexpr int kAboutPage = 60;
constexpr int kWelcomePage = 45;

constexpr COLORREF kTitleColour = 0xDC9D00;
constexpr COLORREF kErrorColour = 0x0069FF;
constexpr COLORREF kTakenEmailColour = 0x993300;

// The user's application-key value the main window reads when it opens the
// wizard.
const WCHAR* const kBandwidthValue = u"Bandwidth";

const WCHAR* const kRetryText = u"Retry";
const WCHAR* const kDoneText = u"Done";
const WCHAR* const kInProgressText = u"Registration in progress ...";
const WCHAR* const kWelcomeFormat = u"Welcome %s!";
const WCHAR* const kDetailsText = u"Your account details are:";
const WCHAR* const kTakenTitle = u"E-mail already registered";
const WCHAR* const kFailedTitle = u"Registration failed";
const WCHAR* const kHiddenPassword = u"************";

// The e-mail check alone: the registration check with a valid nickname and
// password, so that only the address can fail it.
ERegErrors CheckEmail(const CString& email) {
    return NUserReg::VerifyRegInfo(u"nickname", email.GetString(), u"123456", u"123456");
}

// Overwrites a copy of a secret before it is let go.
void WipeText(CString& text) {
    const int length = text.GetLength();
    if (length > 0) std::fill_n(text.GetBuffer(length), length, u'\0');
    text.Empty();
}

void OpenPage(int page) {
    if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(page)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(kNoNetworkText);
}

void Redraw(CWnd& page) {
    ::RedrawWindow(page.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ShowCtrl(CWnd& ctrl, bool show) {
    if (ctrl.m_hWnd) ctrl.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool IsShown(const CWnd& ctrl) { return ctrl.m_hWnd && ::IsWindowVisible(ctrl.m_hWnd); }

// The wizard that is open now (one at a time).
CRegUserWiz* g_openWizard = nullptr;

}  // namespace

namespace NRegUserStyles {

CTextProps Title() {
    CTextProps props = NTextProps::BoldStaticProps;
    props.m_FontHeight += 4;
    props.m_FontWeight = 900;
    props.m_TextAlign = 0;
    props.m_TextColor = kTitleColour;
    return props;
}

CTextProps Link() {
    CTextProps props = NTextProps::LinkStaticProps;
    props.m_FontHeight -= 1;
    props.m_TextColor = kTitleColour;
    return props;
}

CTextProps Error() {
    CTextProps props = NTextProps::SmallStaticProps;
    props.m_FontHeight -= 1;
    props.m_FontWeight = 700;
    props.m_TextColor = kErrorColour;
    return props;
}

}  // namespace NRegUserStyles

// --- Page 1 ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRegUserStep1Dlg, CBaseForm)
    ON_EN_CHANGE(CRegUserStep1Dlg::IDC_EMAIL, &CRegUserStep1Dlg::OnEmailChanged)
    ON_MESSAGE(WM_UPDATEUISTATE, &CRegUserStep1Dlg::OnUpdateUIState)
END_MESSAGE_MAP()

CRegUserStep1Dlg::CRegUserStep1Dlg() : CBaseForm(TEMPLATE_ID, 0, 0xFFFFFF) {}

CRegUserStep1Dlg::~CRegUserStep1Dlg() = default;

CString& CRegUserStep1Dlg::LastSuggestion() {
    static CString suggestion;
    return suggestion;
}

void CRegUserStep1Dlg::OnDraw(CDC* dc) {
    CBaseForm::OnDraw(dc);
    Setup();
}

void CRegUserStep1Dlg::Setup() {
    if (m_bSetup || !m_hWnd) return;
    m_bSetup = true;
    SubClass(m_Title, 1666);
    SubClass(m_Heading, 1669);
    SubClass(m_EmailLabel, 1430);
    SubClass(m_NickLabel, 1399);
    SubClass(m_PasswordLabel, 1432);
    SubClass(m_ConfirmLabel, 1434);
    SubClass(m_Note1, 1838);
    SubClass(m_Note2, 1668);
    SubClass(m_Note3, 1840);
    SubClass(m_Picture, 1839);
    SubClass(m_Email, IDC_EMAIL);
    SubClass(m_Nick, IDC_NICK);
    SubClass(m_Password, IDC_PASSWORD);
    SubClass(m_Confirm, IDC_CONFIRM);
    m_Box.SetCheckBoxStyle(CCheckButton::eBlueCheckbox);
    CTextProps boxProps = NTextProps::StaticProps;
    boxProps.m_VerticalCenter = true;
    m_Box.SetProps(boxProps);
    SubClass(m_Box, IDC_BOX);
    SubClass(m_EmailMark, IDC_EMAIL_MARK);
    SubClass(m_NickMark, IDC_NICK_MARK);
    SubClass(m_PasswordMark, IDC_PASSWORD_MARK);
    SubClass(m_ConfirmMark, IDC_CONFIRM_MARK);
    SubClass(m_ErrorMark, IDC_ERROR_MARK);
    SubClass(m_ErrorText, IDC_ERROR);
    SubClass(m_Link, IDC_LINK);

    m_Email.LimitText(EMAIL_LIMIT);
    m_Nick.LimitText(NICK_LIMIT);
    m_Password.LimitText(PASSWORD_LIMIT);
    m_Confirm.LimitText(PASSWORD_LIMIT);
    for (CODStatic* mark : {&m_EmailMark, &m_NickMark, &m_PasswordMark, &m_ConfirmMark, &m_ErrorMark}) {
        mark->SetBitmap(kErrorMarkBitmap, true, false);
        mark->ShowWindow(SW_HIDE);
    }
    m_ErrorText.SetWindowTextW(u"");
    m_ErrorText.SetProps(NRegUserStyles::Error());
    m_Title.SetProps(NRegUserStyles::Title());
    CTextProps heading = NTextProps::StaticProps;
    heading.m_FontWeight = 700;
    heading.m_TextColor = kTitleColour;
    m_Heading.SetProps(heading);
    for (CODStatic* label :
         {&m_EmailLabel, &m_NickLabel, &m_PasswordLabel, &m_ConfirmLabel, &m_Note1, &m_Note2, &m_Note3})
        label->SetProps(NTextProps::StaticProps);
    m_Picture.SetBitmap(kPage1Bitmap, true, false);
    m_Link.SetHyperLink(this, true, NRegUserStyles::Link());
    m_Box.Check(true);
    // Read with the fields and used nowhere: never shown.
    m_Box.ShowWindow(SW_HIDE);
    m_Email.SetFocus();
}

void CRegUserStep1Dlg::OnEmailChanged() {
    if (!m_bSetup) return;
    const CString email = m_Email.GetText(false);
    const int at = email.Find(u'@');
    if (at <= 0) return;
    const CString local = email.Left(at);
    CString& last = LastSuggestion();
    if (local == last) return;
    last = local;
    m_Nick.SetWindowTextW(local.Left(NICK_LIMIT).GetString());
}

void CRegUserStep1Dlg::ShowError(UINT stringId, CODStatic& mark) {
    mark.ShowWindow(SW_SHOW);
    m_ErrorMark.ShowWindow(SW_SHOW);
    m_ErrorText.SetWindowTextW(NResMan::FormatString(stringId).GetString());
}

bool CRegUserStep1Dlg::CheckData() {
    Setup();
    if (!m_bSetup) return false;
    for (CODStatic* mark : {&m_EmailMark, &m_NickMark, &m_PasswordMark, &m_ConfirmMark, &m_ErrorMark})
        mark->ShowWindow(SW_HIDE);
    m_ErrorText.SetWindowTextW(u"");

    const CString email = GetEmail();
    const CString nick = GetNick();
    const CString password = GetPassword();
    const CString confirmation = GetConfirmation();
    if (email.IsEmpty()) return ShowError(kEmailEmptyText, m_EmailMark), false;
    if (CheckEmail(email) == REG_ERR_INVALID_EMAIL) return ShowError(kEmailInvalidText, m_EmailMark), false;
    if (nick.IsEmpty()) return ShowError(kNickEmptyText, m_NickMark), false;
    if (nick.GetLength() > NICK_MAX) return ShowError(kNickLongText, m_NickMark), false;
    if (password.IsEmpty()) return ShowError(kPasswordEmptyText, m_PasswordMark), false;
    if (confirmation.IsEmpty()) return ShowError(kConfirmEmptyText, m_ConfirmMark), false;
    if (password.GetLength() < PASSWORD_MIN) return ShowError(kPasswordShortText, m_PasswordMark), false;
    if (password.GetLength() > PASSWORD_LIMIT) return ShowError(kPasswordLongText, m_PasswordMark), false;
    if (password != confirmation) return ShowError(kPasswordMismatchText, m_ConfirmMark), false;
    return true;
}

UINT CRegUserStep1Dlg::GetShownMark() const {
    const std::pair<const CODStatic*, UINT> marks[] = {{&m_EmailMark, IDC_EMAIL_MARK},
                                                       {&m_NickMark, IDC_NICK_MARK},
                                                       {&m_PasswordMark, IDC_PASSWORD_MARK},
                                                       {&m_ConfirmMark, IDC_CONFIRM_MARK}};
    for (const auto& [mark, id] : marks)
        if (IsShown(*mark)) return id;
    return 0;
}

void CRegUserStep1Dlg::OnLinkClicked(UINT controlId) {
    if (controlId == IDC_LINK) OpenPage(kAboutPage);
}

LRESULT CRegUserStep1Dlg::OnUpdateUIState(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Default();
    if (LOWORD(wParam) == UIS_CLEAR) Redraw(*this);
    (void)lParam;
    return result;
}

// --- Page 2 ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRegUserStep2Dlg, CBaseForm)
    ON_MESSAGE(WM_UPDATEUISTATE, &CRegUserStep2Dlg::OnUpdateUIState)
END_MESSAGE_MAP()

CRegUserStep2Dlg::CRegUserStep2Dlg() : CBaseForm(TEMPLATE_ID, 0, 0xFFFFFF) {}

CRegUserStep2Dlg::~CRegUserStep2Dlg() = default;

void CRegUserStep2Dlg::OnDraw(CDC* dc) {
    CBaseForm::OnDraw(dc);
    Setup();
}

void CRegUserStep2Dlg::Setup() {
    if (m_bSetup || !m_hWnd) return;
    m_bSetup = true;
    SubClass(m_Title, 1666);
    SubClass(m_Picture, 1842);
    SubClass(m_SeenByHeading, 1674);
    SubClass(m_FriendsHeading, 1680);
    SubClass(m_SeenByNote, 1675);
    SubClass(m_FriendsNote, 1681);
    m_Title.SetProps(NRegUserStyles::Title());
    m_Picture.SetBitmap(kPage2Bitmap, true, false);
    CTextProps heading = NTextProps::BoldStaticProps;
    heading.m_FontHeight -= 1;
    m_SeenByHeading.SetProps(heading);
    m_FriendsHeading.SetProps(heading);
    CTextProps note = NTextProps::StaticProps;
    note.m_FontHeight -= 2;
    m_SeenByNote.SetProps(note);
    m_FriendsNote.SetProps(note);
    CTextProps radio = NTextProps::StaticProps;
    radio.m_VerticalCenter = true;
    for (int i = 0; i < 3; ++i) {
        for (auto [button, id] :
             {std::pair{&m_SeenBy[i], IDC_SEEN_BY[i]}, std::pair{&m_FriendsTo[i], IDC_FRIENDS_TO[i]}}) {
            button->SetRadioButtonStyle(CCheckButton::eBlueRadiobutton);
            button->SetProps(radio);
            SubClass(*button, id);
        }
    }
    // Friends only, for both.
    m_SeenBy[1].Check(true);
    m_FriendsTo[1].Check(true);
}

bool CRegUserStep2Dlg::GetLevels(uint8_t& seenBy, uint8_t& friendsTo) {
    Setup();
    constexpr uint8_t kLevels[3] = {ePrivLevelEveryone, ePrivLevelFriends, ePrivLevelNobody};
    int seen = -1, friends = -1;
    for (int i = 0; i < 3; ++i) {
        if (m_SeenBy[i].m_hWnd && m_SeenBy[i].IsChecked()) seen = i;
        if (m_FriendsTo[i].m_hWnd && m_FriendsTo[i].IsChecked()) friends = i;
    }
    if (seen < 0 || friends < 0) return false;
    seenBy = kLevels[seen];
    friendsTo = kLevels[friends];
    return true;
}

LRESULT CRegUserStep2Dlg::OnUpdateUIState(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    if (LOWORD(wParam) == UIS_CLEAR) Redraw(*this);
    return result;
}

// --- Page 3 ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRegUserStep3Dlg, CBaseForm)
    ON_BN_CLICKED(CRegUserStep3Dlg::IDC_SHOW_PASSWORD, &CRegUserStep3Dlg::OnShowPassword)
    ON_MESSAGE(WM_UPDATEUISTATE, &CRegUserStep3Dlg::OnUpdateUIState)
END_MESSAGE_MAP()

CRegUserStep3Dlg::CRegUserStep3Dlg() : CBaseForm(TEMPLATE_ID, 0, 0xFFFFFF) {}

CRegUserStep3Dlg::~CRegUserStep3Dlg() { Wipe(); }

void CRegUserStep3Dlg::Wipe() {
    WipeText(m_PasswordCopy);
    WipeText(m_EmailCopy);
    WipeText(m_NickCopy);
    if (m_PasswordText.m_hWnd) m_PasswordText.SetWindowTextW(u"");
}

void CRegUserStep3Dlg::OnDraw(CDC* dc) {
    CBaseForm::OnDraw(dc);
    Setup();
}

void CRegUserStep3Dlg::Setup() {
    if (m_bSetup || !m_hWnd) return;
    m_bSetup = true;
    SubClass(m_Title, IDC_TITLE);
    SubClass(m_Picture, 1843);
    SubClass(m_Details, IDC_DETAILS);
    SubClass(m_EmailLabel, 1692);
    SubClass(m_EmailText, IDC_EMAIL_TEXT);
    SubClass(m_PasswordLabel, 1697);
    SubClass(m_PasswordText, IDC_PASSWORD_TEXT);
    m_ShowPassword.SetCheckBoxStyle(CCheckButton::eBlueCheckbox);
    CTextProps box = NTextProps::StaticProps;
    box.m_VerticalCenter = true;
    m_ShowPassword.SetProps(box);
    SubClass(m_ShowPassword, IDC_SHOW_PASSWORD);
    SubClass(m_ProfileLink, IDC_PROFILE_LINK);
    SubClass(m_TakenText, IDC_TAKEN_TEXT);
    SubClass(m_TakenEmail, IDC_TAKEN_EMAIL);
    SubClass(m_NewEmail, IDC_NEW_EMAIL);
    SubClass(m_ErrorText, IDC_ERROR);

    m_NewEmail.LimitText(CRegUserStep1Dlg::EMAIL_LIMIT);
    m_Title.SetProps(NRegUserStyles::Title());
    m_Picture.SetBitmap(kPage3Bitmap, true, false);
    m_Details.SetProps(NTextProps::BoldStaticProps);
    m_EmailLabel.SetProps(NTextProps::BoldStaticProps);
    m_PasswordLabel.SetProps(NTextProps::BoldStaticProps);
    m_EmailText.SetProps(NTextProps::StaticProps);
    m_PasswordText.SetProps(NTextProps::StaticProps);
    m_TakenText.SetProps(NTextProps::StaticProps);
    CTextProps taken = NTextProps::StaticProps;
    taken.m_TextColor = kTakenEmailColour;
    m_TakenEmail.SetProps(taken);
    m_ErrorText.SetProps(NRegUserStyles::Error());
    m_ErrorText.SetWindowTextW(NResMan::LoadResString(kRetryEmailInvalidText).GetString());
    m_ProfileLink.SetHyperLink(this, true, NRegUserStyles::Link());
    m_Title.SetWindowTextW(kInProgressText);
    m_EmailText.SetWindowTextW(u"");
    m_PasswordText.SetWindowTextW(u"");
    LoadProgressAnimation();

    // The existing-e-mail group takes the place of the account group when
    // it lies lower on the page.
    const CRect page = [this] {
        CRect r;
        GetClientRect(&r);
        return r;
    }();
    const int dy = GetCtrlRect(m_TakenText).top - GetCtrlRect(m_Details).top;
    if (dy > 0 && GetCtrlRect(m_TakenEmail).top > page.top) {
        for (CWnd* ctrl : {static_cast<CWnd*>(&m_TakenText), static_cast<CWnd*>(&m_TakenEmail),
                           static_cast<CWnd*>(&m_NewEmail), static_cast<CWnd*>(&m_ErrorText)}) {
            const CRect r = GetCtrlRect(*ctrl);
            ctrl->SetWindowPos(nullptr, r.left, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ShowAccountGroup(false);
    ShowTakenGroup(false);
    ShowCtrl(m_ProfileLink, false);
    ShowCtrl(m_ErrorText, false);
}

void CRegUserStep3Dlg::ShowAccountGroup(bool show) {
    for (CWnd* ctrl :
         {static_cast<CWnd*>(&m_Details), static_cast<CWnd*>(&m_EmailLabel), static_cast<CWnd*>(&m_EmailText),
          static_cast<CWnd*>(&m_PasswordLabel), static_cast<CWnd*>(&m_PasswordText),
          static_cast<CWnd*>(&m_ShowPassword), static_cast<CWnd*>(&m_ProfileLink)})
        ShowCtrl(*ctrl, show);
}

void CRegUserStep3Dlg::ShowTakenGroup(bool show) {
    ShowCtrl(m_TakenText, show);
    ShowCtrl(m_TakenEmail, show);
    // The edit with its frame.
    if (m_NewEmail.m_hWnd) {
        if (show) m_NewEmail.Show();
        else m_NewEmail.Hide();
    }
}

void CRegUserStep3Dlg::LoadProgressAnimation() {
    // Its own child, with the right edge and the top of the page's picture,
    // read from the skin in memory: no file is written for it.
    const CRect picture = GetCtrlRect(m_Picture);
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!zuvo::res::ResourceBytes(NResMan::GetSkinHandle(), MAKEINTRESOURCEW(kProgressGif), u"GIF", &bytes, &size) ||
        !bytes || size == 0)
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return;
    if (void* target = GlobalLock(block)) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(block);
        if (m_Progress.Create(u"", WS_CHILD, CRect(0, 0, 1, 1), this, kProgressControlId) &&
            m_Progress.Load(block, size)) {
            const SIZE frame = m_Progress.GetSize();
            m_Progress.SetWindowPos(nullptr, picture.right - frame.cx, picture.top, frame.cx, frame.cy,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    GlobalFree(block);
}

void CRegUserStep3Dlg::ShowWaiting(bool waiting) {
    ShowCtrl(m_Picture, !waiting);
    if (!m_Progress.m_hWnd) return;
    if (waiting) {
        m_Progress.ShowWindow(SW_SHOW);
        m_Progress.Draw();
    } else {
        m_Progress.Stop();
        m_Progress.ShowWindow(SW_HIDE);
    }
}

void CRegUserStep3Dlg::ShowProgress() {
    Setup();
    m_Title.SetWindowTextW(kInProgressText);
    HideGroups();
    ShowWaiting(true);
}

void CRegUserStep3Dlg::HideGroups() {
    Setup();
    ShowAccountGroup(false);
    ShowTakenGroup(false);
    ShowCtrl(m_ErrorText, false);
}

void CRegUserStep3Dlg::ShowError(bool show) {
    Setup();
    ShowCtrl(m_ErrorText, show);
}

bool CRegUserStep3Dlg::IsAccountGroupShown() const { return IsShown(m_Details); }
bool CRegUserStep3Dlg::IsTakenGroupShown() const { return IsShown(m_TakenEmail); }
bool CRegUserStep3Dlg::IsErrorShown() const { return IsShown(m_ErrorText); }

void CRegUserStep3Dlg::ShowRegistered(const CString& email, const CString& nick, const CString& password) {
    Setup();
    ShowWaiting(false);
    m_EmailCopy = email;
    m_NickCopy = nick;
    m_PasswordCopy = password;
    ShowTakenGroup(false);
    ShowCtrl(m_ErrorText, false);
    m_Title.SetWindowTextW(NResMan::FormatString(kWelcomeFormat, nick.GetString()).GetString());
    m_Details.SetWindowTextW(kDetailsText);
    m_EmailText.SetWindowTextW(email.GetString());
    UpdatePasswordDisplay();
    ShowAccountGroup(true);
}

void CRegUserStep3Dlg::ShowEmailExists(const CString& email, const CString& nick, const CString& password) {
    Setup();
    ShowWaiting(false);
    m_EmailCopy = email;
    m_NickCopy = nick;
    m_PasswordCopy = password;
    ShowAccountGroup(false);
    m_TakenEmail.SetWindowTextW(email.GetString());
    m_Title.SetWindowTextW(kTakenTitle);
    ShowCtrl(m_ErrorText, false);
    ShowTakenGroup(true);
}

void CRegUserStep3Dlg::ShowFailed() {
    Setup();
    ShowWaiting(false);
    m_Title.SetWindowTextW(kFailedTitle);
    HideGroups();
}

void CRegUserStep3Dlg::UpdatePasswordDisplay() {
    if (!m_PasswordText.m_hWnd) return;
    const bool show = m_ShowPassword.m_hWnd && m_ShowPassword.IsChecked();
    m_PasswordText.SetWindowTextW(show ? m_PasswordCopy.GetString() : kHiddenPassword);
}

void CRegUserStep3Dlg::OnShowPassword() { UpdatePasswordDisplay(); }

void CRegUserStep3Dlg::OnLinkClicked(UINT controlId) {
    if (controlId != IDC_PROFILE_LINK) return;
    if (NZuvoWeb::GoToProfilePage(CUserPrefs::GetInstance().GetUserID()) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(kNoNetworkText);
    if (CRegUserWiz* wizard = dynamic_cast<CRegUserWiz*>(GetParent())) wizard->OnCancel();
}

LRESULT CRegUserStep3Dlg::OnUpdateUIState(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    if (LOWORD(wParam) == UIS_CLEAR) Redraw(*this);
    return result;
}

// --- The wizard ------------------------------------------------------------------

CRegUserWiz::CRegUserWiz(bool bandwidth) : CBaseWizard(TEMPLATE_ID, SIDE_BITMAP, nullptr), m_bBandwidth(bandwidth) {
    g_openWizard = this;
}

CRegUserWiz::~CRegUserWiz() {
    WipeText(m_Password);
    m_Step3.Wipe();
    if (g_openWizard == this) g_openWizard = nullptr;
}

CRegUserWiz* CRegUserWiz::GetOpen() { return g_openWizard; }

void CRegUserWiz::SetBandwidthFlag() {
    CProperty(kBandwidthValue, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
}

BOOL CRegUserWiz::OnInitDialog() {
    CBaseWizard::OnInitDialog();
    SetIcon(kWindowIcon);
    SubClass(m_HeaderLink, IDC_HEADER_LINK);
    SubClass(m_CancelLink, IDC_CANCEL_LINK);
    SubClass(m_Mark, IDC_MARK);
    m_HeaderLink.SetHyperLink(this, true, NRegUserStyles::Link());
    m_CancelLink.SetHyperLink(this, true, NRegUserStyles::Link());
    ShowLinks(true);
    SetCaption(kCaptionText);
    SetNextText(kNextText);
    ShowCtrl(m_Cancel, false);
    ShowCtrl(m_Back, false);
    m_Mark.SetBitmap(kMarkBitmap, true, false);
    m_Step1.Setup();
    return TRUE;
}

void CRegUserWiz::CreateViews(const CRect& pageArea) {
    for (CBaseForm* page :
         {static_cast<CBaseForm*>(&m_Step1), static_cast<CBaseForm*>(&m_Step2), static_cast<CBaseForm*>(&m_Step3)}) {
        page->Create(this, pageArea);
        AddForm(page);
    }
    CBaseWizard::CreateViews(pageArea);
}

bool CRegUserWiz::CanMoveNext() { return GetCurrentIndex() + 1 < GetPageCount() && m_Step1.CheckData(); }

void CRegUserWiz::ShowLinks(bool show) {
    ShowCtrl(m_HeaderLink, show);
    ShowCtrl(m_CancelLink, show);
}

void CRegUserWiz::SetNextCaption(const WCHAR* text) {
    if (m_Next.m_hWnd) m_Next.SetWindowText(text);
}

CString CRegUserWiz::GetNextText() const {
    CString text;
    if (m_Next.m_hWnd) m_Next.GetWindowText(text);
    return text;
}

bool CRegUserWiz::IsBackShown() const { return IsShown(m_Back); }
bool CRegUserWiz::IsBackEnabled() const { return m_Back.m_hWnd && ::IsWindowEnabled(m_Back.m_hWnd); }
bool CRegUserWiz::IsNextEnabled() const { return m_Next.m_hWnd && ::IsWindowEnabled(m_Next.m_hWnd); }

void CRegUserWiz::SendRequest() {
    m_Back.EnableWindow(FALSE);
    m_Next.EnableWindow(FALSE);
    CConductorDatabase::GetInstance().SetIsRegSuccess(REG_STATE_SENT);
    CCapLogic::GetInstance().SendRegUserReq(m_Email.GetString(), m_Nick.GetString(), m_Password.GetString(),
                                            static_cast<EPrivLevel>(m_nSeenBy), static_cast<EPrivLevel>(m_nFriendsTo));
}

void CRegUserWiz::MoveNext() {
    switch (GetCurrentIndex()) {
    case 0:
        if (!m_Step1.CheckData()) return;
        m_Email = m_Step1.GetEmail();
        m_Nick = m_Step1.GetNick();
        WipeText(m_Password);
        m_Password = m_Step1.GetPassword();
        ShowCtrl(m_Back, true);
        ShowLinks(false);
        CBaseWizard::MoveNext();
        return;
    case 1: {
        uint8_t seenBy = 0, friendsTo = 0;
        if (!m_Step2.GetLevels(seenBy, friendsTo)) return;
        m_nSeenBy = seenBy;
        m_nFriendsTo = friendsTo;
        m_Step3.ShowProgress();
        ShowPage(1, SW_HIDE);
        m_nCurrent = 2;
        ShowPage(2, SW_SHOW);
        SendRequest();
        return;
    }
    case 2: break;
    default: return;
    }
    if (GetNextText() != kRetryText) {
        CConductorDatabase::GetInstance().SetIsRegSuccess(REG_STATE_ENDED);
        OpenPage(kWelcomePage);
        Finish(IDOK);
        return;
    }
    if (!m_bFailed) {
        const CString email = m_Step3.GetNewEmail();
        if (CheckEmail(email) != REG_ERR_NONE) {
            // The previous address is the one the server just refused:
            // sending it again would only be refused again.
            m_Step3.ShowError(true);
            return;
        }
        m_Step3.HideGroups();
        m_Email = email;
    }
    m_bFailed = false;
    m_Step3.ShowWaiting(true);
    SendRequest();
}

void CRegUserWiz::MoveBack() {
    const int current = GetCurrentIndex();
    if (current == 1) {
        ShowCtrl(m_Back, false);
        ShowLinks(true);
    }
    if (current == 2 || current == 0) m_Next.EnableWindow(TRUE);
    CBaseWizard::MoveBack();
    if (GetCurrentIndex() == 0) ShowCtrl(m_Back, false);
}

void CRegUserWiz::ShowRegistered() {
    m_Step3.ShowRegistered(m_Email, m_Nick, m_Password);
    ShowCtrl(m_Back, false);
    m_Next.EnableWindow(TRUE);
    SetNextCaption(kDoneText);
}

void CRegUserWiz::ShowEmailExists() {
    m_Step3.ShowEmailExists(m_Email, m_Nick, m_Password);
    m_Back.EnableWindow(TRUE);
    m_Next.EnableWindow(TRUE);
    SetNextCaption(kRetryText);
}

void CRegUserWiz::ShowFailed() {
    m_bFailed = true;
    m_Step3.ShowFailed();
    m_Back.EnableWindow(TRUE);
    m_Next.EnableWindow(TRUE);
    SetNextCaption(kRetryText);
}

void CRegUserWiz::OnCancel() {
    CConductorDatabase::GetInstance().SetIsRegSuccess(REG_STATE_ENDED);
    if (g_pMainDlg) {
        g_pMainDlg->SetLoginControls(true);
        g_pMainDlg->SetRegWizardOpen(false);
    }
    Finish(IDCANCEL);
}

void CRegUserWiz::Finish(int result) {
    if (g_openWizard == this) g_openWizard = nullptr;
    if (m_bModeless) DestroyWindow();
    else EndDialog(result);
}

void CRegUserWiz::OnLinkClicked(UINT controlId) {
    if (controlId == IDC_HEADER_LINK) {
        if (g_pMainDlg) g_pMainDlg->ExpandHeader();
        OnCancel();
    } else if (controlId == IDC_CANCEL_LINK) {
        OnCancel();
    }
}
