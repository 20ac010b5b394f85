#include "COptViews.h"

#include <cwctype>

#include "CBaseMsgBox.h"
#include "CCapLogic.h"
#include "CClientPrefs.h"
#include "CConductorDatabase.h"
#include "CConfiguration.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CSysEventsMan.h"
#include "CTextProps.h"
#include "CUserPrefs.h"
#include "DesktopDialogs.h"
#include "NConductorGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "zuvo/resources/LangIds.h"
#include "platform/Registry.h"

namespace {

constexpr COLORREF kFillColour = 0xEBF5F4;
constexpr int kMaxDaysChars = 3;
constexpr int kMaxTimeoutChars = 3;
constexpr const WCHAR* kDefaultDays = u"7";
constexpr UINT kPictureBitmap = 252;
constexpr UINT kProfileTip = 162;

DWORD Flag(bool value) { return value ? 1 : 0; }

// The leading decimal number of a text (0 when it starts with none).
int LeadingNumber(const CString& text) {
    int value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

// A number of days the update check accepts: 1 to 3 digits, the first not 0.
bool IsDaysText(const CString& text) {
    if (text.IsEmpty() || text.GetLength() > kMaxDaysChars || text[0] == u'0') return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

void EnableCtrl(CWnd& ctrl, bool enable) {
    if (ctrl.m_hWnd) ctrl.EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// ---- general page ----

BEGIN_MESSAGE_MAP(COptGenView, CBaseForm)
    ON_BN_CLICKED(COptGenView::CHECK_VERSION_ID, &COptGenView::OnCheckVersion)
    ON_BN_CLICKED(COptGenView::DETECT_ACCEPT_ID, &COptGenView::OnDetectAccept)
    ON_BN_CLICKED(COptGenView::DETECT_CREDENTIALS_ID, &COptGenView::OnDetectCredentials)
END_MESSAGE_MAP()

COptGenView::COptGenView()
    : CBaseForm(TEMPLATE_ID),
      m_Start(u"Start with Windows"),
      m_MinToTray(u"Min to Tray"),
      m_CheckVersion(u"Check Version"),
      m_Friend(u"Added As Friend"),
      m_Browser(u"Auto open browser"),
      m_AutoOther(u"Auto other"),
      m_AutoAccept(u"Auto accept terms"),
      m_AutoCredentials(u"Auto credentials"),
      m_DetectAccept(u"Detect accept terms"),
      m_DetectCredentials(u"Detect credentials"),
      m_StoreCredentials(u"Store credentials") {}

COptGenView::~COptGenView() = default;

void COptGenView::SetClientDefaults() {
    CProperty(u"Start with Windows", 1, false, NRegEntries::APP_PROP_PATH);
    CProperty(NRegEntries::PROP_DIAG_MODE_VAL, 0, false, NRegEntries::APP_PROP_PATH);
    CProperty(u"Bandwidth", 0, false, NRegEntries::APP_PROP_PATH);
}

void COptGenView::ResetUpdateCheckDefaults() {
    CProperty(u"Check Version", true, u"1", NRegEntries::APP_PROP_PATH);
    CProperty(u"Days For Update", true, kDefaultDays, NRegEntries::APP_PROP_PATH);
}

CRegCheckBox* COptGenView::ConnectionBox(int index) {
    return const_cast<CRegCheckBox*>(static_cast<const COptGenView*>(this)->ConnectionBox(index));
}

const CRegCheckBox* COptGenView::ConnectionBox(int index) const {
    const CRegCheckBox* boxes[CONNECTION_BOXES] = {&m_AutoOther,    &m_AutoAccept,        &m_AutoCredentials,
                                                   &m_DetectAccept, &m_DetectCredentials, &m_StoreCredentials};
    return boxes[index];
}

void COptGenView::OnDraw(CDC* dc) {
    const bool first = m_bFirstDraw;
    CBaseForm::OnDraw(dc);
    if (!first) return;
    for (CRegCheckBox* box :
         {&m_Start, &m_MinToTray, &m_CheckVersion, &m_Friend, &m_Browser, &m_AutoOther, &m_AutoAccept,
          &m_AutoCredentials, &m_DetectAccept, &m_DetectCredentials, &m_StoreCredentials})
        box->SetFillColor(kFillColour);
    SubClass(m_Start, START_ID);
    SubClass(m_MinToTray, MIN_TO_TRAY_ID);
    SubClass(m_CheckVersion, CHECK_VERSION_ID);
    SubClass(m_Days, DAYS_ID);
    SubClass(m_DaysLabel, DAYS_LABEL_ID);
    m_DaysLabel.SetProps(NTextProps::CheckBoxProps);
    SubClass(m_Friend, FRIEND_ID);
    SubClass(m_Browser, BROWSER_ID);
    SubClass(m_AutoOther, AUTO_OTHER_ID);
    SubClass(m_AutoAccept, AUTO_ACCEPT_ID);
    SubClass(m_AutoCredentials, AUTO_CREDENTIALS_ID);
    SubClass(m_DetectAccept, DETECT_ACCEPT_ID);
    SubClass(m_DetectCredentials, DETECT_CREDENTIALS_ID);
    SubClass(m_StoreCredentials, STORE_CREDENTIALS_ID);

    CRegCheckBox::Load({{&m_Start, 1},
                        {&m_MinToTray, 1},
                        {&m_CheckVersion, 1},
                        {&m_Friend, 1},
                        {&m_Browser, 1},
                        {&m_AutoOther, Flag(CConfiguration::GetDefAutoConnectToOther())},
                        {&m_AutoAccept, Flag(CConfiguration::GetDefAutoConnectToAccept())},
                        {&m_AutoCredentials, Flag(CConfiguration::GetDefAutoConnectToCredentials())},
                        {&m_DetectAccept, Flag(CConfiguration::GetDefAutoDetectAccept())},
                        {&m_DetectCredentials, Flag(CConfiguration::GetDefAutoDetectCredentials())},
                        {&m_StoreCredentials, 0}});

    OnDetectAccept();
    OnDetectCredentials();
    if (!CConfiguration::GetUseCategories()) {
        m_AutoOther.ShowWindow(SW_HIDE);
        m_AutoOther.Check(true);
    }
    m_bStartState = m_Start.IsChecked();
    for (int i = 0; i < CONNECTION_BOXES; ++i) m_Connection[i] = ConnectionBox(i)->IsChecked();

    WCHAR days[65] = {};
    CProperty(u"Days For Update", NRegEntries::APP_PROP_PATH).GetStr(days, 65);
    CString text = days;
    if (LeadingNumber(text) == 0) text = kDefaultDays;
    m_Days.SetLimitText(kMaxDaysChars);
    m_Days.SetWindowTextW(text.GetString());
    OnCheckVersion();
}

void COptGenView::OnCheckVersion() { EnableCtrl(m_Days, m_CheckVersion.IsChecked()); }

void COptGenView::OnDetectAccept() { EnableCtrl(m_AutoAccept, m_DetectAccept.IsChecked()); }

void COptGenView::OnDetectCredentials() { EnableCtrl(m_AutoCredentials, m_DetectCredentials.IsChecked()); }

bool COptGenView::VerifyData(CString& error) {
    if (m_bFirstDraw) return true;
    if (!IsDaysText(m_Days.GetText(true))) {
        error = NResMan::LoadResString(IDS_66);
        return false;
    }
    // Compared with the states in force; they change only when the engine
    // took the new ones (CommitConnection).
    m_bConnChanged = false;
    for (int i = 0; i < CONNECTION_BOXES; ++i)
        if (ConnectionBox(i)->IsChecked() != m_Connection[i]) m_bConnChanged = true;
    return true;
}

void COptGenView::GetConnectionStates(bool (&states)[CONNECTION_BOXES]) const {
    for (int i = 0; i < CONNECTION_BOXES; ++i) states[i] = ConnectionBox(i)->IsChecked();
}

void COptGenView::CommitConnection() {
    for (int i = 0; i < CONNECTION_BOXES; ++i) m_Connection[i] = ConnectionBox(i)->IsChecked();
    m_bConnChanged = false;
}

void COptGenView::SaveChanges() {
    if (m_bFirstDraw) return;
    const bool start = m_Start.IsChecked();
    if (start != m_bStartState) {
        m_bStartState = start;
        if (start) m_Task.CreateStartupTask();
        else m_Task.RemoveStartupTask();
    }
    for (CRegCheckBox* box :
         {&m_Start, &m_MinToTray, &m_CheckVersion, &m_Friend, &m_Browser, &m_AutoOther, &m_AutoAccept,
          &m_AutoCredentials, &m_DetectAccept, &m_DetectCredentials, &m_StoreCredentials})
        box->Save();
    CProperty(u"Days For Update", true, m_Days.GetText(true).GetString(), NRegEntries::APP_PROP_PATH);
}

// ---- account page ----

COptAcctSetView::COptAcctSetView() : CBaseForm(TEMPLATE_ID) {}

COptAcctSetView::~COptAcctSetView() { NDesktopDialogs::Wipe(m_NewPassword); }

void COptAcctSetView::SetPrivacyDefaults() {
    CProperty(NRegEntries::PROP_SEEN_BY_VAL, 2, false, u"");
    CProperty(NRegEntries::PROP_SHOW_FRIENDS_TO_VAL, 2, false, u"");
}

void COptAcctSetView::OnDraw(CDC* dc) {
    const bool first = m_bFirstDraw;
    CBaseForm::OnDraw(dc);
    if (!first) return;
    SubClass(m_Current, CURRENT_ID);
    SubClass(m_New, NEW_ID);
    SubClass(m_Confirm, CONFIRM_ID);
    m_Credit.SetFillColor(kFillColour);
    SubClass(m_Credit, CREDIT_ID);
    for (int i = 0; i < 3; ++i) {
        m_SeenBy[i].SetFillColor(kFillColour);
        m_ShowFriends[i].SetFillColor(kFillColour);
        SubClass(m_SeenBy[i], SEEN_BY_IDS[i]);
        SubClass(m_ShowFriends[i], SHOW_FRIENDS_IDS[i]);
    }
    constexpr UINT labelIds[8] = {1428, 1429, 1741, 1432, 1433, 1434, 1675, 1676};
    for (int i = 0; i < 8; ++i) SubClass(m_Labels[i], labelIds[i]);
    m_Labels[0].SetProps(NTextProps::BoldStaticProps);
    m_Labels[1].SetProps(NTextProps::BoldStaticProps);
    CStaticProps heading = NTextProps::StaticProps;
    heading.m_FontHeight = 16;
    m_Labels[2].SetProps(heading);
    SubClass(m_Picture, 1719);
    m_Picture.SetBitmap(kPictureBitmap, true, false);
    SubClass(m_ProfileLink, PROFILE_LINK_ID);
    m_ProfileLink.SetHyperLink(this, true);
    SetToolTipText(m_ProfileLink, kProfileTip);

    m_Current.SetLimitText(13);
    m_Confirm.SetLimitText(13);
    const bool loggedIn = NConductorGlobals::IsUserLogin();
    if (loggedIn) {
        m_Credit.Check(CUserPrefs::IsCreditAutoMap());
        const BYTE seenBy = CUserPrefs::GetSeenBy();
        const BYTE showTo = CUserPrefs::GetShowFriendsTo();
        m_SeenBy[seenBy == 1 ? 0 : seenBy == 2 ? 1 : 2].Check(true);
        m_ShowFriends[showTo == 1 ? 0 : showTo == 2 ? 1 : 2].Check(true);
    }
    for (CODEdit* edit : {&m_Current, &m_New, &m_Confirm}) EnableCtrl(*edit, loggedIn);
}

void COptAcctSetView::OnLinkClicked(UINT) {
    if (CConductorDatabase::GetInstance().IsLoggingIn()) return;
    if (NZuvoWeb::GoToProfilePage(CUserPrefs::GetInstance().GetUserID()) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(286u);
}

BYTE COptAcctSetView::CheckedLevel(CCheckButton (&radios)[3]) {
    constexpr BYTE levels[3] = {1, 2, 5};
    for (int i = 0; i < 3; ++i)
        if (radios[i].m_hWnd && radios[i].IsChecked()) return levels[i];
    return 0;
}

bool COptAcctSetView::VerifyData(CString& error) {
    m_bAccountChanged = false;
    if (m_bFirstDraw || CCapLogic::GetInstance().IsGuestUser()) return true;
    CString current = m_Current.GetText(true);
    CString newPassword = m_New.GetText(true);
    CString confirmation = m_Confirm.GetText(true);
    if (const BYTE level = CheckedLevel(m_SeenBy)) m_nSeenBy = level;
    if (const BYTE level = CheckedLevel(m_ShowFriends)) m_nShowFriendsTo = level;
    auto normal = [](BYTE level) -> BYTE { return level == 1 || level == 2 || level == 5 ? level : 5; };
    const BYTE storedSeenBy = normal(CUserPrefs::GetSeenBy());
    const BYTE storedShowTo = normal(CUserPrefs::GetShowFriendsTo());
    // A group whose radios were never checked stays as stored.
    m_bAccountChanged = !current.IsEmpty() || !newPassword.IsEmpty() || !confirmation.IsEmpty() ||
                        (m_nSeenBy != 0 && m_nSeenBy != storedSeenBy) ||
                        (m_nShowFriendsTo != 0 && m_nShowFriendsTo != storedShowTo) ||
                        (m_Credit.m_hWnd && m_Credit.IsChecked() != CUserPrefs::IsCreditAutoMap());
    bool ok = true;
    if (m_bAccountChanged) {
        UINT refusal = 0;
        const CString stored = CUserPrefs::GetInstance().GetPassword().c_str();
        if (!newPassword.IsEmpty() && current.IsEmpty()) refusal = 102;
        else if (current != stored) refusal = 99;
        else if (!newPassword.IsEmpty() &&
                 (newPassword.GetLength() < MIN_PASSWORD || newPassword.GetLength() > MAX_PASSWORD))
            refusal = 75;
        else if (newPassword != confirmation) refusal = 74;
        if (refusal) {
            error = NResMan::LoadResString(refusal);
            ok = false;
        }
    }
    NDesktopDialogs::Wipe(m_NewPassword);
    if (ok) m_NewPassword = newPassword;
    NDesktopDialogs::Wipe(current);
    NDesktopDialogs::Wipe(newPassword);
    NDesktopDialogs::Wipe(confirmation);
    return ok;
}

void COptAcctSetView::SaveChanges() {
    if (m_bFirstDraw || !m_bAccountChanged) return;
    CUserPrefs::SetCreditAutoMap(m_Credit.IsChecked() ? 1 : 0);
    CUserPrefs& temp = CCapLogic::GetInstance().GetTempUserPrefs();
    const CZuvoString nick = CUserPrefs::GetInstance().GetNickName();
    if (nick.c_str() && *nick.c_str()) temp.SetNickName(nick.c_str());
    if (!m_NewPassword.IsEmpty()) temp.SetPassword(m_NewPassword.GetString());
    NDesktopDialogs::Wipe(m_NewPassword);
    if (const BYTE level = CheckedLevel(m_SeenBy)) CUserPrefs::SetSeenBy(level);
    if (const BYTE level = CheckedLevel(m_ShowFriends)) CUserPrefs::SetShowFriendsTo(level);
    for (CODEdit* edit : {&m_Current, &m_New, &m_Confirm}) edit->SetWindowTextW(u"");
}

// ---- notifications page ----

BEGIN_MESSAGE_MAP(COptNotifView, CBaseForm)
    ON_BN_CLICKED(COptNotifView::SOMEONE_CLOSE_ID, &COptNotifView::OnSomeoneClose)
END_MESSAGE_MAP()

COptNotifView::COptNotifView()
    : CBaseForm(TEMPLATE_ID),
      m_Verify(u"Verify Internet"),
      m_DblClick(u"Dblclick To Manual", nullptr, true),
      m_FriendClose(u"Friend Close"),
      m_SomeoneClose(u"Someone Close"),
      m_WhereAmI(u"Where am I"),
      m_Establish(u"Establish Connection") {}

COptNotifView::~COptNotifView() = default;

void COptNotifView::SetNotifDefaults() {
    for (const WCHAR* name :
         {u"Auto Opt", u"Verify Internet", u"Friend Close", u"Someone Close", u"Where am I", u"Establish Connection"})
        CProperty(name, 1, false, u"");
}

void COptNotifView::OnDraw(CDC* dc) {
    const bool first = m_bFirstDraw;
    CBaseForm::OnDraw(dc);
    if (!first) return;
    for (CCheckButton* box :
         {static_cast<CCheckButton*>(&m_Verify), static_cast<CCheckButton*>(&m_DblClick),
          static_cast<CCheckButton*>(&m_FriendClose), static_cast<CCheckButton*>(&m_SomeoneClose),
          static_cast<CCheckButton*>(&m_WhereAmI), static_cast<CCheckButton*>(&m_Establish), &m_Disclaimer})
        box->SetFillColor(kFillColour);
    SubClass(m_Verify, VERIFY_ID);
    SubClass(m_DblClick, DBLCLICK_ID);
    SubClass(m_FriendClose, FRIEND_CLOSE_ID);
    SubClass(m_SomeoneClose, SOMEONE_CLOSE_ID);
    SubClass(m_WhereAmI, WHERE_AM_I_ID);
    SubClass(m_Establish, ESTABLISH_ID);
    SubClass(m_Disclaimer, DISCLAIMER_ID);
    SubClass(m_Heading, HEADING_ID);
    m_Heading.SetProps(NTextProps::BoldStaticProps);
    CString dontShow;
    dontShow.Format(u"%s\\Dont Show", NRegEntries::PropUserId().c_str());
    m_DblClick.SetRegPath(dontShow.GetString());

    CRegCheckBox::Load({&m_Verify, &m_Establish}, 1);
    for (CRegCheckBox* box : {&m_DblClick, &m_FriendClose, &m_SomeoneClose, &m_WhereAmI}) box->Load();
    OnSomeoneClose();
    m_Disclaimer.Check(NDesktopDialogs::GetMachineChoice(NRegEntries::PROP_DONT_SHOW_DISCLAIMER) == 0);
    if (!CClientPrefs::GetDefDisplayDisclaimer()) {
        m_Disclaimer.ShowWindow(SW_HIDE);
        m_Disclaimer.Check(false);
    }
}

void COptNotifView::OnSomeoneClose() { EnableCtrl(m_FriendClose, m_SomeoneClose.IsChecked()); }

void COptNotifView::SaveChanges() {
    if (m_bFirstDraw) return;
    for (CRegCheckBox* box : {&m_Verify, &m_DblClick, &m_FriendClose, &m_SomeoneClose, &m_WhereAmI, &m_Establish})
        box->Save();
    NDesktopDialogs::SetMachineChoice(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, m_Disclaimer.IsChecked() ? 0 : 1);
    if (NConductorGlobals::SysEventsMan) NConductorGlobals::SysEventsMan->UserPrefsChg();
}

// ---- advanced page ----

const WCHAR* const COptAdvView::NAMES[TIMEOUTS] = {
    u"Manual connect timeout",   u"Manual obtain timeout",      u"Auto connect timeout",
    u"Auto obtain timeout",      u"Disconnect timeout",         u"Auto http detect first timeout",
    u"Auto http detect timeout", u"Manual http detect timeout", u"Http delay timeout"};

BEGIN_MESSAGE_MAP(COptAdvView, CBaseForm)
    ON_BN_CLICKED(COptAdvView::DEFAULTS_ID, &COptAdvView::OnDefaults)
END_MESSAGE_MAP()

COptAdvView::COptAdvView() : CBaseForm(TEMPLATE_ID) {
    for (int i = 0; i < TIMEOUTS; ++i) m_Values[i] = m_Shown[i] = DEFAULTS[i];
}

COptAdvView::~COptAdvView() = default;

int COptAdvView::ReadTimeout(int index) {
    // A value of another type reads 0; a negative one reads above the top.
    const DWORD value = CProperty(NAMES[index], u"");
    if (value == 0 || value > static_cast<DWORD>(MAX_TIMEOUT)) return DEFAULTS[index];
    return static_cast<int>(value);
}

void COptAdvView::OnDraw(CDC* dc) {
    const bool first = m_bFirstDraw;
    CBaseForm::OnDraw(dc);
    if (!first) return;
    constexpr UINT labelIds[2 * TIMEOUTS] = {1846, 1849, 1850, 1852, 1853, 1855, 1856, 1859, 1866,
                                             1868, 1860, 1862, 1863, 1865, 1903, 1905, 1906, 1908};
    for (int i = 0; i < 2 * TIMEOUTS; ++i) SubClass(m_Labels[i], labelIds[i]);
    SubClass(m_Defaults, DEFAULTS_ID);
    for (int i = 0; i < TIMEOUTS; ++i) {
        SubClass(m_Edits[i], EDIT_IDS[i]);
        m_Edits[i].SetLimitText(kMaxTimeoutChars);
        m_Values[i] = ReadTimeout(i);
        CString text;
        text.Format(u"%d", m_Values[i]);
        m_Edits[i].SetWindowTextW(text.GetString());
    }
}

void COptAdvView::OnDefaults() {
    for (int i = 0; i < TIMEOUTS; ++i) {
        CString text;
        text.Format(u"%d", DEFAULTS[i]);
        m_Edits[i].SetWindowTextW(text.GetString());
    }
}

bool COptAdvView::VerifyData(CString& error) {
    if (m_bFirstDraw) return true;
    for (int i = 0; i < TIMEOUTS; ++i) {
        m_Shown[i] = m_Edits[i].GetInt();
        if (m_Shown[i] <= 0) {
            error = NResMan::LoadResString(IDS_103);
            return false;
        }
    }
    // Compared with the values in force; they change only when the engine
    // took the new ones (CommitTimeouts).
    m_bChanged = false;
    for (int i = 0; i < TIMEOUTS; ++i)
        if (m_Shown[i] != m_Values[i]) m_bChanged = true;
    return true;
}

void COptAdvView::GetTimeouts(int (&values)[TIMEOUTS]) const {
    for (int i = 0; i < TIMEOUTS; ++i) values[i] = m_bFirstDraw ? m_Values[i] : m_Shown[i];
}

void COptAdvView::CommitTimeouts() {
    for (int i = 0; i < TIMEOUTS; ++i) m_Values[i] = m_Shown[i];
}

void COptAdvView::SaveChanges() {
    if (m_bFirstDraw || !m_bChanged) return;
    // The nine are saved as one transaction: a kill leaves the earlier set.
    zuvo::registry::WritingTogether save(HKEY_CURRENT_USER);
    for (int i = 0; i < TIMEOUTS; ++i) CProperty(NAMES[i], static_cast<DWORD>(m_Values[i]), true, u"");
    save.Commit();
    m_bChanged = false;
}
