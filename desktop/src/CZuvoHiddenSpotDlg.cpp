#include "CZuvoHiddenSpotDlg.h"

#include "CBaseMsgBox.h"
#include "CEncKey.h"
#include "CFrameDlg.h"
#include "CGUIToCore.h"
#include "CSsid.h"
#include "CTextProps.h"
#include "CZuvoApp.h"
#include "DesktopDialogs.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/Text.h"
#include "platform/ui/afx/CWaitCursor.h"

namespace {

struct SNamedValue {
    const WCHAR* name;
    int value;
};

// The authentication list, in its order, with the engine's values.
const SNamedValue kAuthModes[] = {
    {u"Open", AUTH_MODE_OPEN},       {u"Shared", AUTH_MODE_SHARED_KEY}, {u"WPA", AUTH_MODE_WPA},
    {u"WPA-PSK", AUTH_MODE_WPA_PSK}, {u"WPA2", AUTH_MODE_RSNA},         {u"WPA2-PSK", AUTH_MODE_RSNA_PSK},
};
const SNamedValue kEncTypes[] = {
    {u"Disabled", ENC_TYPE_NONE}, {u"WEP", ENC_TYPE_WEP}, {u"TKIP", ENC_TYPE_TKIP}, {u"AES", ENC_TYPE_AES}};

const WCHAR* const kOpenEncryptions[] = {u"WEP", u"Disabled"};
const WCHAR* const kWpaEncryptions[] = {u"AES", u"TKIP"};

constexpr UINT kStaticIds[6] = {1891, 1892, 1893, 1894, 1895, 1897};
constexpr UINT kAppIcon = 136;

std::string NameBytes(const CString& name) { return zuvo::text::ToUtf8(name.Str()); }

bool IsOpenOrShared(const CString& auth) { return auth == u"Open" || auth == u"Shared"; }
bool IsPsk(const CString& auth) { return auth == u"WPA-PSK" || auth == u"WPA2-PSK"; }

bool IsHexDigits(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const WCHAR c = text[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CZuvoHiddenSpotDlg, CDialogBox)
    ON_CBN_SELCHANGE(CZuvoHiddenSpotDlg::AUTH_ID, &CZuvoHiddenSpotDlg::OnAuthChange)
    ON_CBN_SELCHANGE(CZuvoHiddenSpotDlg::ENC_ID, &CZuvoHiddenSpotDlg::OnEncChange)
    ON_BN_CLICKED(CZuvoHiddenSpotDlg::SHOW_CHARS_ID, &CZuvoHiddenSpotDlg::OnShowChars)
END_MESSAGE_MAP()

CZuvoHiddenSpotDlg::CZuvoHiddenSpotDlg() : CDialogBox(TEMPLATE_ID, nullptr, 0) {}

CZuvoHiddenSpotDlg::~CZuvoHiddenSpotDlg() = default;

EAuthMode CZuvoHiddenSpotDlg::AuthModeOf(const WCHAR* name) {
    for (const auto& mode : kAuthModes)
        if (CString(name) == mode.name) return static_cast<EAuthMode>(mode.value);
    return AUTH_MODE_OPEN;
}

EEncType CZuvoHiddenSpotDlg::EncTypeOf(const WCHAR* name) {
    for (const auto& type : kEncTypes)
        if (CString(name) == type.name) return static_cast<EEncType>(type.value);
    return ENC_TYPE_NONE;
}

BOOL CZuvoHiddenSpotDlg::OnInitDialog() {
    m_bHasIcon = true;
    m_hIcon = NResMan::LoadResIcon(kAppIcon);
    CDialogBox::OnInitDialog();
    SetWindowText(u"Add New Spot");
    for (int i = 0; i < 6; ++i) {
        SubClass(m_Statics[i], kStaticIds[i]);
        m_Statics[i].SetProps(NTextProps::BoldStaticProps);
    }
    SubClass(m_Name, NAME_ID);
    SubClass(m_Key, KEY_ID);
    SubClass(m_Confirm, CONFIRM_ID);
    m_ShowChars.SetFillColor(0xEBF5F4);
    SubClass(m_ShowChars, SHOW_CHARS_ID);
    SubClass(m_Auth, AUTH_ID);
    SubClass(m_Enc, ENC_ID);
    SubClass(m_OKButton, IDOK);
    SubClass(m_CancelButton, IDCANCEL);

    for (const auto& mode : kAuthModes) m_Auth.AddString(mode.name);
    m_Auth.SetCurSel(0);
    for (const WCHAR* name : kOpenEncryptions) m_Enc.AddString(name);
    m_Enc.SetCurSel(0);
    m_PasswordChar = m_Key.GetPasswordChar();
    m_Name.SetLimitText(MAX_NAME_CHARS);
    m_Key.SetLimitText(MAX_KEY_CHARS);
    m_Confirm.SetLimitText(MAX_KEY_CHARS);
    FollowEncryption();
    NDesktopDialogs::CentreOnMainWindow(*this);
    return TRUE;
}

CString CZuvoHiddenSpotDlg::SelectedText(CComboBox& box) const {
    CString text;
    const int sel = box.GetCurSel();
    if (sel >= 0) box.GetLBText(sel, text);
    return text;
}

void CZuvoHiddenSpotDlg::OnAuthChange() {
    m_Enc.ResetContent();
    if (IsOpenOrShared(SelectedText(m_Auth)))
        for (const WCHAR* name : kOpenEncryptions) m_Enc.AddString(name);
    else
        for (const WCHAR* name : kWpaEncryptions) m_Enc.AddString(name);
    m_Enc.SetCurSel(0);
    // The key edits follow the encryption now shown, not the one before.
    FollowEncryption();
}

void CZuvoHiddenSpotDlg::OnEncChange() { FollowEncryption(); }

void CZuvoHiddenSpotDlg::FollowEncryption() {
    const BOOL keyed = SelectedText(m_Enc) != u"Disabled";
    m_Key.EnableWindow(keyed);
    m_Confirm.EnableWindow(keyed);
    m_ShowChars.EnableWindow(keyed);
}

void CZuvoHiddenSpotDlg::OnShowChars() {
    const WCHAR shown = m_ShowChars.IsChecked() ? 0 : (m_PasswordChar ? m_PasswordChar : CODEdit::PASSWORD_CHAR);
    m_Key.SetPasswordChar(shown);
    m_Confirm.SetPasswordChar(shown);
    m_Key.Invalidate();
    m_Confirm.Invalidate();
}

const WCHAR* CZuvoHiddenSpotDlg::CheckInput(const CString& name, const CString& key, const CString& confirmation,
                                            const CString& auth, const CString& enc, bool keyEnabled) {
    if (name.IsEmpty()) return u"Please enter network name";
    // A network name is at most 32 bytes, taken as UTF-8 as the spots list
    // reads them.
    if (NameBytes(name).size() > MAX_NAME_BYTES) return u"Network name can be up to 32 characters";
    const bool encrypted = enc != u"Disabled";
    if (encrypted) {
        if (key.IsEmpty() && IsOpenOrShared(auth)) return u"Please enter encryption key";
        if (key != confirmation) return u"Password and confirmation are not identical";
    }
    if (IsOpenOrShared(auth) && (enc == u"TKIP" || enc == u"AES"))
        return u"Network Authentication of Open/Shared requires Data Encryption of Disabled/WEP";
    if (!IsOpenOrShared(auth) && (enc == u"Disabled" || enc == u"WEP"))
        return u"Network Authentication WPA/WPA2/WPA-PSK/WPA2-PSK requires Data Encryption of  AES/TKIP";
    if (encrypted && keyEnabled) {
        // The engine's key holds 64 one-byte characters: a longer or wider
        // key would be cut or changed without a word.
        if (key.GetLength() > MAX_KEY_BYTES) return u"Network key can be up to 64 characters";
        if (!NDesktopDialogs::IsNarrowText(key)) return u"Network key can hold only Latin-1 characters";
        // A pre-shared key is a pass phrase of 8 to 63 characters or 64
        // hexadecimal digits; anything else cannot connect.
        if (IsPsk(auth) && !((key.GetLength() >= 8 && key.GetLength() <= 63) ||
                             (key.GetLength() == MAX_KEY_BYTES && IsHexDigits(key))))
            return u"A WPA-PSK or WPA2-PSK key has 8 to 63 characters or 64 hexadecimal digits";
    }
    return nullptr;
}

void CZuvoHiddenSpotDlg::OnOK() {
    CString name = m_Name.GetText(true);
    CString key = m_Key.GetText(true);
    CString confirmation = m_Confirm.GetText(true);
    const CString auth = SelectedText(m_Auth);
    const CString enc = SelectedText(m_Enc);
    const bool keyEnabled = m_Key.IsWindowEnabled() != FALSE;
    if (const WCHAR* refusal = CheckInput(name, key, confirmation, auth, enc, keyEnabled)) {
        NMsgBox::ShowWarnMB(refusal);
        return;
    }
    const std::string nameBytes = NameBytes(name);
    CSsid ssid;
    ssid.assign(nameBytes.data(), static_cast<unsigned>(nameBytes.size()));
    CEncKey encKey;
    if (keyEnabled) encKey = key.GetString();
    uint16_t status;
    {
        CWaitCursor wait;
        status = CZuvoApp::Queue().CreateProfile(ssid, encKey, EncTypeOf(enc.GetString()), AuthModeOf(auth.GetString()),
                                                 ROUTER_TYPE_INFRASTRUCTURE);
    }
    NDesktopDialogs::Wipe(key);
    NDesktopDialogs::Wipe(confirmation);
    encKey = CEncKey();
    if (status != 0) {
        NMsgBox::ShowWarnMB(u"Failed to create the network");
        return;
    }
    m_bSuccess = true;
    EndDialog(IDOK);
}
