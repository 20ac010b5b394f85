#include "CEnterKeyDlg.h"

#include <algorithm>

#include "CTextProps.h"
#include "NResMan.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kCapsOnText = 260;
constexpr UINT kCapsOffText = 261;
constexpr UINT kKeyBitmap = 184;
constexpr UINT kCloseBitmap = 84;
constexpr int kTextHeight = 14;
constexpr COLORREF kStoredColour = 0x008000;
constexpr COLORREF kCapsOnColour = 0x202090;
constexpr COLORREF kCapsOffColour = 0x212121;

}  // namespace

const WCHAR* const CEnterKeyDlg::PLACEHOLDER = u"__ZuvoTemporaryKey__";

BEGIN_MESSAGE_MAP(CEnterKeyDlg, CDialogBox)
    ON_COMMAND(CODEdit::CMD_KEY_UP, &CEnterKeyDlg::UpdateKeyDisplay)
    ON_BN_CLICKED(CEnterKeyDlg::IDC_SHOW, &CEnterKeyDlg::OnShowCharacters)
END_MESSAGE_MAP()

CEnterKeyDlg::CEnterKeyDlg(const CRect& nearRect, CWnd* parent, bool keyStored)
    : CDialogBox(TEMPLATE_ID, parent, 0),
      m_bKeyStored(keyStored),
      m_bPlaceholderShown(keyStored),
      m_NearRect(nearRect) {}

CEnterKeyDlg::~CEnterKeyDlg() {
    const int length = m_EnteredKey.GetLength();
    if (length > 0) std::fill_n(m_EnteredKey.GetBuffer(length), length, u'\0');
    m_EnteredKey.Empty();
}

BOOL CEnterKeyDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_Show, IDC_SHOW);
    SubClass(m_Title, IDC_TITLE);
    SubClass(m_Picture, IDC_PICTURE);
    SubClass(m_Close, IDC_CLOSE);
    SubClass(m_Caps, IDC_CAPS);
    SubClass(m_Key, IDC_KEY);
    SubClass(m_Ok, IDOK);
    SubClass(m_Stored, IDC_STORED);
    m_Close.SetHyperLink(this, true);
    m_Close.SetBitmap(kCloseBitmap, false, false);
    m_Picture.SetBitmap(kKeyBitmap, false, false);

    m_Show.Check(false);
    UpdateKeyDisplay();

    CTextProps text = NTextProps::StaticProps;
    text.m_FontHeight = kTextHeight;
    m_Title.SetProps(text);
    m_Show.SetProps(text);
    CTextProps stored = text;
    stored.m_TextColor = kStoredColour;
    m_Stored.SetProps(stored);
    // It says that a key is stored: shown only when one is.
    m_Stored.ShowWindow(m_bKeyStored ? SW_SHOW : SW_HIDE);

    m_Key.LimitText(KEY_LIMIT);
    m_Key.SetWindowTextW(m_bKeyStored ? PLACEHOLDER : u"");
    if (!m_NearRect.IsRectEmpty()) PositionAtRect(m_NearRect);
    return TRUE;
}

void CEnterKeyDlg::UpdateKeyDisplay() {
    if (!m_Key.m_hWnd) return;
    if (GetKeyState(VK_CAPITAL) != 0) {
        CTextProps props = NTextProps::BoldStaticProps;
        props.m_TextColor = kCapsOnColour;
        m_Caps.SetProps(props);
        m_Caps.SetWindowTextW(kCapsOnText);
        m_Caps.ShowWindow(SW_SHOW);
    } else {
        m_Caps.ShowWindow(SW_HIDE);
        CTextProps props = NTextProps::StaticProps;
        props.m_TextColor = kCapsOffColour;
        m_Caps.SetProps(props);
        m_Caps.SetWindowTextW(kCapsOffText);
    }
    if (!m_bFirstUpdateDone) {
        m_bFirstUpdateDone = true;
        if (m_bKeyStored) m_Key.SetPasswordChar(CODEdit::PASSWORD_CHAR);
        return;
    }
    m_Key.SetPasswordChar(m_Show.IsChecked() ? 0 : CODEdit::PASSWORD_CHAR);
}

void CEnterKeyDlg::OnShowCharacters() {
    if (m_Show.IsChecked()) {
        if (m_bPlaceholderShown) {
            if (m_Key.GetText(false) == PLACEHOLDER) m_Key.SetWindowTextW(u"");
            m_bPlaceholderShown = false;
        }
        m_Key.SetPasswordChar(0);
    } else {
        m_Key.SetPasswordChar(CODEdit::PASSWORD_CHAR);
    }
    m_Key.Invalidate();
}

void CEnterKeyDlg::OnOK() {
    const CString key = m_Key.GetText(true);
    if (key != PLACEHOLDER) {
        m_EnteredKey = key;
        m_bKeyEntered = true;
    }
    EndDialog(IDOK);
}

void CEnterKeyDlg::OnLinkClicked(UINT controlId) {
    if (controlId == IDC_CLOSE) EndDialog(IDCANCEL);
}

bool CEnterKeyDlg::IsCapsWarningShown() const { return m_Caps.m_hWnd && ::IsWindowVisible(m_Caps.m_hWnd); }

CString CEnterKeyDlg::GetKeyText() const { return m_Key.GetText(false); }

WCHAR CEnterKeyDlg::GetShownPasswordChar() const { return m_Key.m_hWnd ? m_Key.GetPasswordChar() : 0; }
