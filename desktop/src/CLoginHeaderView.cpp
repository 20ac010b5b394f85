#include "CLoginHeaderView.h"

#include <vector>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NConductorGlobals.h"
#include "NRegEntries.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr unsigned kLoginHeaderFileId = 1124;
// Trace ids. A log-in asked for by the button (no payload); a log-in queued
// (the address); the newest address's profile could not be loaded (the
// address's length): the header falls back to the guest.
constexpr unsigned kTraceLoginClicked = 13241;
constexpr unsigned kTraceLoginSent = 13242;
constexpr unsigned kTraceProfileNotLoaded = 13243;

constexpr int kLabelTextHeight = 14;
constexpr int kLinkTextHeight = 13;
constexpr int kCheckBoxTextHeight = 12;

const WCHAR* const kRememberPasswordValue = u"Remember Password";
const WCHAR* const kAutoLoginValue = u"Auto Login";

// The application key of the user hive, where the two check boxes keep
// their values.
const WCHAR* AppKey() { return NRegEntries::APP_PROP_PATH; }

CTextProps LinkProps() {
    CTextProps props = NTextProps::LinkStaticProps;
    props.m_FontHeight = kLinkTextHeight;
    props.m_IsItalic = true;
    props.m_TextAlign = 1;
    return props;
}

// The server's texts are 8-bit: a character above 255 would reach it as
// another one.
bool IsLatin1(const CString& text) {
    for (char16_t c : text.Str())
        if (c > 0xFF) return false;
    return true;
}

template <class... Args>
void Trace(LogTraceDebugLevel level, unsigned line, unsigned id, const char* format, Args... args) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kLoginHeaderFileId, line, level, id, format, args...);
}

}  // namespace

const WCHAR* const CLoginHeaderView::LOGIN_KEY_PATH = u"Software\\Telvora\\Zuvo\\Login";
const WCHAR* const CLoginHeaderView::EMAIL_VALUE_FORMAT = u"EMail %d";

BEGIN_MESSAGE_MAP(CLoginHeaderView, CBaseForm)
    ON_BN_CLICKED(IDC_1469, &CLoginHeaderView::OnLoginClicked)
    ON_BN_CLICKED(IDC_1468, &CLoginHeaderView::OnAutoLoginClicked)
    ON_BN_CLICKED(IDC_1467, &CLoginHeaderView::OnRememberPasswordClicked)
    ON_CBN_SELCHANGE(IDC_1475, &CLoginHeaderView::OnEmailSelChange)
    // Enter in the password field, or in the address field through the
    // dialog manager.
    ON_COMMAND(CODEdit::CMD_ENTER, &CLoginHeaderView::OnEnterCommand)
    ON_COMMAND(IDOK, &CLoginHeaderView::OnEnterCommand)
END_MESSAGE_MAP()

CLoginHeaderView::CLoginHeaderView()
    : CBaseForm(IDD_587, 0, 0xFFFFFF),
      m_RememberPassword(kRememberPasswordValue, AppKey()),
      m_AutoLogin(kAutoLoginValue, AppKey()) {
    // The header keeps its height when the main window grows: the page
    // buttons and the views below it take the growth.
    m_bFollowHeight = false;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, LOGIN_KEY_PATH, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_hLoginKey,
                        nullptr) != ERROR_SUCCESS)
        m_hLoginKey = nullptr;
}

CLoginHeaderView::~CLoginHeaderView() {
    if (m_hLoginKey) RegCloseKey(m_hLoginKey);
}

CMainDlg* CLoginHeaderView::MainWindow() { return dynamic_cast<CMainDlg*>(GetParent()); }

void CLoginHeaderView::OwnerSetLoginControls(bool enable) {
    if (m_pOwner) m_pOwner->SetLoginControls(enable);
    else if (CMainDlg* main = MainWindow()) main->SetLoginControls(enable);
}

void CLoginHeaderView::OwnerOpenRegistrationWizard() {
    if (m_pOwner) m_pOwner->OpenRegistrationWizard(true);
    else if (CMainDlg* main = MainWindow()) main->OpenRegistrationWizard(true);
}

void CLoginHeaderView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) {
        SetupControls();
        return;
    }
    // The button follows the log-in state at every later paint.
    if (m_LoginButton.m_hWnd) m_LoginButton.EnableWindow(!CConductorDatabase::GetInstance().IsLoggingIn());
}

void CLoginHeaderView::SetupControls() {
    SubClass(m_LoginButton, IDC_1469);
    SubClass(m_EmailLabel, IDC_1430);
    SubClass(m_PasswordLabel, IDC_1432);
    SubClass(m_ForgotLink, IDC_1470);
    SubClass(m_RememberPassword, IDC_1467);
    SubClass(m_AutoLogin, IDC_1468);
    SubClass(m_EmailCombo, IDC_1475);
    SubClass(m_PasswordEdit, IDC_1610);
    SubClass(m_RegisterLink, IDC_1747);

    CTextProps label = NTextProps::BoldStaticProps;
    label.m_FontHeight = kLabelTextHeight;
    m_EmailLabel.SetProps(label);
    m_PasswordLabel.SetProps(label);
    m_ForgotLink.SetHyperLink(this, true, LinkProps());
    m_RegisterLink.SetHyperLink(this, true, LinkProps());
    CTextProps check = NTextProps::CheckBoxProps;
    check.m_FontHeight = kCheckBoxTextHeight;
    m_RememberPassword.SetProps(check);
    m_AutoLogin.SetProps(check);

    // Everything but the registration link keeps its place as the form grows.
    CWnd* fixed[] = {&m_LoginButton,      &m_EmailLabel, &m_PasswordLabel, &m_ForgotLink,
                     &m_RememberPassword, &m_AutoLogin,  &m_EmailCombo,    &m_PasswordEdit};
    for (CWnd* ctrl : fixed)
        if (ctrl->m_hWnd) DontMove(*ctrl);

    FillLoginFields();
    if (m_PasswordEdit.m_hWnd) m_PasswordEdit.LimitText(PASSWORD_TYPE_LIMIT);
    if (m_LoginButton.m_hWnd) m_LoginButton.EnableWindow(FALSE);
}

bool CLoginHeaderView::ReadRememberedEmail(int index, std::u16string& email) const {
    email.clear();
    if (!m_hLoginKey) return false;
    CString name;
    name.Format(EMAIL_VALUE_FORMAT, index);
    // One more character than a remembered address may have, and its end:
    // a longer value does not fit and reads as bad.
    WCHAR buffer[MAX_REMEMBERED_CHARS + 2] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer) - sizeof(WCHAR);
    if (RegQueryValueExW(m_hLoginKey, name.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    std::u16string text(buffer, size / sizeof(WCHAR));
    if (const size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    if (text.empty() || text.size() > static_cast<size_t>(MAX_REMEMBERED_CHARS)) return false;
    email = std::move(text);
    return true;
}

void CLoginHeaderView::FillEmailList() {
    if (!m_EmailCombo.m_hWnd) return;
    m_EmailCombo.ResetContent();
    // The list ends at the first missing or bad value.
    std::u16string email;
    for (int i = 0; i < MAX_REMEMBERED && ReadRememberedEmail(i, email); ++i) m_EmailCombo.AddString(email.c_str());
    m_EmailCombo.SetCurSel(0);
}

void CLoginHeaderView::FillLoginFields() {
    FillEmailList();
    std::u16string email;
    ReadRememberedEmail(0, email);
    if (CUserPrefs::IsGuest(email.c_str())) return;
    m_RememberPassword.Load();
    m_AutoLogin.Load();
    CString password;
    if (!email.empty()) {
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        if (!prefs.Load(email.c_str(), true)) {
            prefs.SetGuestUser();
            Trace(LOG_LEVEL_WARNING, __LINE__, kTraceProfileNotLoaded, "%u", static_cast<unsigned>(email.size()));
        } else if (m_RememberPassword.IsChecked()) {
            password = CString(prefs.GetPassword().c_str());
        }
    }
    if (m_EmailCombo.m_hWnd) m_EmailCombo.SetWindowText(email.c_str());
    if (m_PasswordEdit.m_hWnd) m_PasswordEdit.SetWindowTextW(password.GetString());
}

CString CLoginHeaderView::ComboText() const {
    CString text;
    if (m_EmailCombo.m_hWnd) m_EmailCombo.GetWindowText(text);
    return text;
}

CString CLoginHeaderView::PasswordText() const {
    CString text;
    if (m_PasswordEdit.m_hWnd) m_PasswordEdit.GetWindowText(text);
    return text;
}

bool CLoginHeaderView::Validate(bool showMessages) {
    m_Email = ComboText();
    m_Password = PasswordText();
    UINT refusal = 0;
    if (m_Email.IsEmpty() || m_Password.IsEmpty()) refusal = IDS_60;
    else if (m_Email.GetLength() > MAX_EMAIL_CHARS) refusal = IDS_64;
    // What registration and the forgotten-password link take for an address
    // ("@", a domain): the server answers nothing the user would see to
    // another one.
    else if (!NConductorGlobals::IsValidEmailAddress(m_Email.GetString())) refusal = IDS_64;
    else if (m_Password.GetLength() > MAX_PASSWORD_CHARS) refusal = IDS_640;
    else if (!IsLatin1(m_Email) || !IsLatin1(m_Password)) refusal = IDS_640;
    if (refusal == 0) return true;
    if (showMessages) NMsgBox::ShowWarnMB(refusal, nullptr, false);
    return false;
}

void CLoginHeaderView::Login() {
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginClicked, "");
    if (!Validate(true)) return;
    OwnerSetLoginControls(false);
    SendLogin();
}

void CLoginHeaderView::SendLogin() {
    if (CUserPrefs::IsGuest(m_Email.GetString()) && !m_RememberPassword.IsChecked()) ClearPassword();
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginSent, "%S", m_Email.GetString());
    CZuvoApp::Queue().Login(m_Email.Str(), m_Password.Str());
}

void CLoginHeaderView::OnEnter() {
    if (Validate(false) && m_LoginButton.m_hWnd && m_LoginButton.IsWindowEnabled()) Login();
}

void CLoginHeaderView::OnEnterCommand() { OnEnter(); }

void CLoginHeaderView::LoginAsGuest() {
    m_Email = CUserPrefs::GUEST_USER_NAME;
    m_Password = CString(CUserPrefs::GuestPassword().c_str());
    SendLogin();
}

void CLoginHeaderView::LoginWith(const WCHAR* email, const WCHAR* password) {
    m_Email = email ? email : u"";
    m_Password = password ? password : u"";
    m_RememberPassword.Check(false);
    m_AutoLogin.Check(false);
    SendLogin();
}

void CLoginHeaderView::SetFields(const WCHAR* email, const WCHAR* password) {
    if (m_EmailCombo.m_hWnd) m_EmailCombo.SetWindowText(email ? email : u"");
    // Set whole, as a program gives it: the typing limit is the user's, and
    // Validate refuses what the server cannot take.
    if (m_PasswordEdit.m_hWnd) m_PasswordEdit.CWnd::SetWindowText(password ? password : u"");
}

void CLoginHeaderView::RememberEmail() {
    if (!m_EmailCombo.m_hWnd) return;
    const CString text = ComboText();
    // The guest account's log-in remembers nothing, whatever the field shows:
    // an address typed but never sent, or one the server refused before the
    // guest's own log-in.
    const bool guestLogin = CUserPrefs::GetInstance().IsGuest();
    if (!text.IsEmpty() && !CUserPrefs::IsGuest(text.GetString()) && !guestLogin) {
        // Only the same address goes: a prefix match would drop another
        // address that begins with this one.
        for (int at = m_EmailCombo.FindStringExact(-1, text.GetString()); at != CB_ERR;
             at = m_EmailCombo.FindStringExact(-1, text.GetString()))
            m_EmailCombo.DeleteString(static_cast<UINT>(at));
        m_EmailCombo.InsertString(0, text.GetString());
    }
    // The list beyond the remembered ones is forgotten in the field too.
    while (m_EmailCombo.GetCount() > MAX_REMEMBERED)
        m_EmailCombo.DeleteString(static_cast<UINT>(m_EmailCombo.GetCount() - 1));
    if (m_hLoginKey) {
        const int count = m_EmailCombo.GetCount();
        int stored = 0;
        // Written without gaps: a reader stops at the first missing index.
        for (int i = 0; i <= MAX_REMEMBERED; ++i) {
            CString name;
            name.Format(EMAIL_VALUE_FORMAT, i);
            RegDeleteValueW(m_hLoginKey, name.GetString());
        }
        for (int i = 0; i < count && stored < MAX_REMEMBERED; ++i) {
            CString item;
            m_EmailCombo.GetLBText(i, item);
            if (item.IsEmpty()) continue;
            CString name;
            name.Format(EMAIL_VALUE_FORMAT, stored++);
            const DWORD bytes = static_cast<DWORD>((item.GetLength() + 1) * sizeof(WCHAR));
            RegSetValueExW(m_hLoginKey, name.GetString(), 0, REG_SZ, reinterpret_cast<const BYTE*>(item.GetString()),
                           bytes);
        }
    }
    m_EmailCombo.SetCurSel(0);
}

void CLoginHeaderView::EnableLoginControls(bool enable) {
    if (m_EmailCombo.m_hWnd) m_EmailCombo.EnableWindow(enable);
    if (m_AutoLogin.m_hWnd) m_AutoLogin.EnableWindow(enable);
    if (m_RememberPassword.m_hWnd) m_RememberPassword.EnableWindow(enable);
}

void CLoginHeaderView::SaveCheckBoxes() {
    m_AutoLogin.Save();
    m_RememberPassword.Save();
}

void CLoginHeaderView::ClearPassword() {
    if (m_PasswordEdit.m_hWnd) m_PasswordEdit.SetWindowTextW(u"");
}

void CLoginHeaderView::OnEmailSelChange() { ClearPassword(); }

void CLoginHeaderView::OnLoginClicked() { Login(); }

void CLoginHeaderView::OnAutoLoginClicked() {
    if (m_AutoLogin.IsChecked()) {
        // Logging in by itself needs the password kept.
        m_RememberPassword.Check(true);
        m_RememberPassword.Save();
    }
    m_AutoLogin.Save();
}

void CLoginHeaderView::OnRememberPasswordClicked() {
    if (!m_RememberPassword.IsChecked()) {
        m_AutoLogin.Check(false);
        m_AutoLogin.Save();
    }
    m_RememberPassword.Save();
}

void CLoginHeaderView::OnLinkClicked(UINT controlId) {
    if (controlId == IDC_1747) {
        OwnerOpenRegistrationWizard();
        return;
    }
    SendForgottenPassword();
}

void CLoginHeaderView::SendForgottenPassword() {
    const CString email = ComboText();
    if (email.IsEmpty()) {
        NMsgBox::ShowWarnMB(IDS_96, nullptr, false);
        return;
    }
    if (!NConductorGlobals::IsValidEmailAddress(email.GetString())) {
        NMsgBox::ShowWarnMB(IDS_64, nullptr, false);
        return;
    }
    CZuvoApp::Queue().RetPassword(email.Str());
}
