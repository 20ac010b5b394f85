#include "CAutoLoginCredentialsDlg.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CTextProps.h"
#include "CZuvoApp.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NResMan.h"
#include "SpotDrawing.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kCaptionText = 84;
constexpr UINT kHeadingFormat = 38;
constexpr UINT kEditNoteFormat = 76;
constexpr UINT kNewNoteFormat = 85;
constexpr UINT kWindowIcon = 136;
// The spot's pictures: an open spot and a secured one.
constexpr UINT kOpenSpotIcon = 192;
constexpr UINT kSecuredSpotIcon = 218;
constexpr int kIconAt = 10;
constexpr int kIconSize = 16;
constexpr COLORREF kBoxFill = 0xEBF5F4;
constexpr UINT kFlashCount = 5;

// Stands for a stored password that the engine does not give back; never
// sent anywhere.
const WCHAR* const kPasswordPlaceholder = u"__ZuvoStoredPassword__";
const WCHAR* const kNarrowOnlyText =
    u"The user name and the password can hold only Latin characters (no other alphabets or symbols).";

// The access points whose dialog is open, by BSSID: a record the model
// replaces while its dialog is open still finds it.
std::mutex g_openLock;
std::set<CMacAddr> g_open;

// 8-bit text shown as one character per byte; control characters as blanks.
std::u16string Widen(const std::string& bytes, bool blankControls) {
    std::u16string out;
    for (unsigned char c : bytes) out += blankControls && (c < 0x20 || c == 0x7F) ? u' ' : static_cast<char16_t>(c);
    return out;
}

// The 8-bit form of a text, false when a character has none.
bool Narrow(const CString& text, std::string& out) {
    out.clear();
    for (char16_t c : text.Str()) {
        if (c > 0xFF) return false;
        out += static_cast<char>(c);
    }
    return true;
}

void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

const WCHAR* const CAutoLoginCredentialsDlg::USER_PROMPT = u"Please enter user name";

bool CAutoLoginCredentialsDlg::IsOpenFor(const CMacAddr& bssid) {
    std::lock_guard<std::mutex> hold(g_openLock);
    return g_open.count(bssid) != 0;
}

bool CAutoLoginCredentialsDlg::AskNew(const CRefCountPtr<SGuiAPInfo>& ap) {
    return Run(ap, std::string(), std::string(), true, false, false);
}

bool CAutoLoginCredentialsDlg::EditStored(const CRefCountPtr<SGuiAPInfo>& ap, bool editMode) {
    if (!ap) return true;
    CGUIToCore& queue = CZuvoApp::Queue();
    // The engine answers its query with empty texts when nothing is stored:
    // its "set" flag says whether anything is.
    bool set = false;
    if (!queue.IsAutoLoginCredSet(ap->m_bssid, set) || !set) return false;
    std::string user, password;
    bool shared = false;
    if (!queue.GetAutoLoginCred(ap->m_bssid, std::u16string(), user, password, shared)) return false;
    const bool hidden = password.empty();
    const bool result = Run(ap, user, password, shared, editMode, hidden);
    Wipe(password);
    return result;
}

bool CAutoLoginCredentialsDlg::RemoveStored(const CRefCountPtr<SGuiAPInfo>& ap) {
    if (!ap) return false;
    return CZuvoApp::Queue().RemoveAutoLoginCred(ap->m_bssid, std::u16string());
}

bool CAutoLoginCredentialsDlg::Run(const CRefCountPtr<SGuiAPInfo>& ap, const std::string& user,
                                   const std::string& password, bool shared, bool editMode, bool passwordHidden) {
    if (!ap) return true;
    const CMacAddr bssid = ap->m_bssid;
    {
        std::lock_guard<std::mutex> hold(g_openLock);
        if (!g_open.insert(bssid).second) return true;
    }
    CGUIToCore& queue = CZuvoApp::Queue();
    queue.SetAutoLoginCredDlgOpen(bssid, true);
    bool result = false;
    {
        CAutoLoginCredentialsDlg dlg(ap, user, password, shared, editMode, passwordHidden);
        if (dlg.DoModal() == IDOK) {
            result = true;
            if (!dlg.IsPasswordKept())
                queue.SetAutoLoginCred(bssid, std::u16string(), dlg.GetUser(), dlg.GetPassword(), dlg.GetShared());
        }
    }
    queue.SetAutoLoginCredDlgOpen(bssid, false);
    {
        std::lock_guard<std::mutex> hold(g_openLock);
        g_open.erase(bssid);
    }
    return result;
}

CAutoLoginCredentialsDlg::CAutoLoginCredentialsDlg(const CRefCountPtr<SGuiAPInfo>& ap, const std::string& user,
                                                   const std::string& password, bool shared, bool editMode,
                                                   bool passwordHidden)
    : CDialogBox(TEMPLATE_ID, nullptr, 0),
      m_Ap(ap),
      m_User(user),
      m_Password(password),
      m_bShared(shared),
      m_bEditMode(editMode),
      m_bPasswordHidden(passwordHidden) {
    if (m_Ap) {
        const auto hold = CConductorDatabase::GetInstance().Hold();
        m_NetworkName = m_Ap->m_ssid.GetAsStdString();
    }
}

CAutoLoginCredentialsDlg::~CAutoLoginCredentialsDlg() { Wipe(m_Password); }

BOOL CAutoLoginCredentialsDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SetIcon(kWindowIcon);
    SubClass(m_Heading, IDC_HEADING);
    SubClass(m_UserLabel, 1514);
    SubClass(m_PasswordLabel, 1432);
    SubClass(m_UserEdit, IDC_USER);
    SubClass(m_PasswordEdit, IDC_PASSWORD);
    m_Shared.SetFillColor(kBoxFill);
    SubClass(m_Shared, IDC_SHARED);
    SubClass(m_Link, IDC_LINK);
    SubClass(m_Note, IDC_NOTE);
    SubClass(m_Ok, IDOK);
    SubClass(m_Cancel, IDCANCEL);

    const std::u16string name = SsidText(m_NetworkName).Str();
    SetCaption(kCaptionText);
    // The formats take the name as wide text here.
    auto format = [&name](UINT id) {
        CString text = NResMan::LoadResString(id);
        text.Replace(u"%S", u"%s");
        return NResMan::FormatString(text.GetString(), name.c_str());
    };
    m_Heading.SetWindowTextW(format(kHeadingFormat).GetString());
    m_Note.SetWindowTextW(format(m_bEditMode ? kEditNoteFormat : kNewNoteFormat).GetString());
    m_Heading.SetProps(NTextProps::BoldStaticProps);
    m_UserLabel.SetProps(NTextProps::StaticProps);
    m_PasswordLabel.SetProps(NTextProps::StaticProps);
    m_Note.SetProps(NTextProps::StaticProps);
    m_Link.SetHyperLink(this, true, NTextProps::LinkStaticProps);
    m_Shared.Check(m_bShared);

    m_UserEdit.SetWindowTextW(Widen(m_User, false).c_str());
    m_PasswordEdit.SetWindowTextW(m_bPasswordHidden ? kPasswordPlaceholder : Widen(m_Password, false).c_str());

    ModifyStyleEx(0, WS_EX_APPWINDOW);
    CenterWindow();
    ShowWindow(SW_SHOWNORMAL);
    FLASHWINFO flash{sizeof(FLASHWINFO), m_hWnd, FLASHW_TRAY, kFlashCount, 0};
    FlashWindowEx(&flash);
    return TRUE;
}

void CAutoLoginCredentialsDlg::OnPaint() {
    // The skinned painting fills the whole client area: the spot's picture
    // goes on top of it.
    CDialogBox::OnPaint();
    if (!m_Ap) return;
    bool secured = false;
    {
        const auto hold = CConductorDatabase::GetInstance().Hold();
        secured = m_Ap->m_encType != 0;
    }
    if (HICON icon = NResMan::LoadResIcon(secured ? kSecuredSpotIcon : kOpenSpotIcon)) {
        HDC dc = ::GetDC(m_hWnd);
        ::DrawIconEx(dc, kIconAt, kIconAt, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
        ::ReleaseDC(m_hWnd, dc);
    }
}

void CAutoLoginCredentialsDlg::OnOK() {
    const CString user = m_UserEdit.GetText(true);
    const CString password = m_PasswordEdit.GetText(true);
    if (user.IsEmpty() || user == USER_PROMPT) {
        m_UserEdit.SetFocus();
        m_UserEdit.SetWindowTextW(USER_PROMPT);
        m_UserEdit.SetSel(0, -1);
        return;
    }
    std::string narrowUser, narrowPassword;
    const bool kept = m_bPasswordHidden && password == kPasswordPlaceholder;
    if (!Narrow(user, narrowUser) || (!kept && !Narrow(password, narrowPassword))) {
        // The engine keeps 8-bit text: anything else would be stored changed.
        NMsgBox::ShowWarnMB(kNarrowOnlyText);
        return;
    }
    const bool shared = m_Shared.IsChecked();
    if (kept && (narrowUser != m_User || shared != m_bShared)) {
        // The stored password is not known here: it cannot go with a new
        // user name.
        NMsgBox::ShowWarnMB(u"Please enter the password again.");
        m_PasswordEdit.SetFocus();
        m_PasswordEdit.SetSel(0, -1);
        return;
    }
    m_bPasswordKept = kept;
    m_User = narrowUser;
    Wipe(m_Password);
    m_Password = narrowPassword;
    Wipe(narrowPassword);
    m_bShared = shared;
    CDialogBox::OnOK();
}

void CAutoLoginCredentialsDlg::OnLinkClicked(UINT controlId) {
    if (controlId != IDC_LINK) return;
    NFileOpers::RunLink(NCommonExports::ZUVO_WEB_SITE);
    OnCancel();
}
