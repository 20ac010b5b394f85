#include "COptDlg.h"

#include "CBaseMsgBox.h"
#include "CCapLogic.h"
#include "CGUIToCoreMsg.h"
#include "CInsiderApiSingleton.h"
#include "DesktopDialogs.h"
#include "NResMan.h"
#include "platform/Registry.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWaitCursor.h"

namespace {

constexpr UINT kRowStrings[4] = {1408, 1409, 1412, 1405};
constexpr UINT kPreferencesRefused = 82;

bool SendThroughInsiderApi(const SGUIToCorePreferences& v) {
    return CInsiderApiSingleton::GetInstance().SetPreferences(
        v.autoOther, v.autoAccept, v.autoCredentials, v.detectAccept, v.detectCredentials, v.storeCredentials,
        v.manualConnectTimeout, v.manualObtainTimeout, v.autoConnectTimeout, v.autoObtainTimeout, v.disconnectTimeout,
        v.autoHttpDetectFirstTimeout, v.autoHttpDetectTimeout, v.manualHttpDetectTimeout, v.httpDelayTimeout);
}

COptDlg::PreferencesSender& Sender() {
    static COptDlg::PreferencesSender sender;
    return sender;
}

}  // namespace

void COptDlg::UsePreferencesSender(PreferencesSender sender) { Sender() = std::move(sender); }

COptDlg::COptDlg(CWnd* parent) : CListDlg(TEMPLATE_ID, parent, 0, 0xFFFFFF) {}

COptDlg::~COptDlg() = default;

BOOL COptDlg::OnInitDialog() {
    CListDlg::OnInitDialog();
    // Every page is offered: the account page says itself what a user who
    // is not logged in cannot change.
    m_List.SetConToServer(true);
    m_List.SetShowAdvanced(true);
    for (UINT id : kRowStrings) m_List.AddString(NResMan::LoadResString(id).GetString());
    m_List.SetFocus();
    m_List.Select(0u, TRUE);
    m_List.SetTop(true);
    SetCaption(CAPTION_ID);
    NDesktopDialogs::CentreOnMainWindow(*this);
    return FALSE;
}

void COptDlg::CreateForms() {
    // The pages read some forty values as they are made and first drawn.
    const zuvo::registry::ReadingTogether together;
    CBaseForm* pages[4] = {&m_GenView, &m_AcctView, &m_NotifView, &m_AdvView};
    for (CBaseForm* page : pages) {
        page->Create(this, m_FormRect);
        page->SetBackColor(PAGE_COLOUR);
        page->SetGradColor(PAGE_COLOUR);
    }
    // Every page loads its controls before the user sees any of them.
    for (CBaseForm* page : {pages[1], pages[2], pages[3], pages[0]})
        if (page->m_hWnd) page->SendMessage(WM_PAINT, 0, 0);
    if (m_GenView.m_hWnd) m_GenView.ShowWindow(SW_SHOW);
    m_pCurrentForm = &m_GenView;
}

CBaseForm* COptDlg::PageOfRow(int row) {
    switch (row) {
    case ROW_GENERAL: return &m_GenView;
    case ROW_ACCOUNT: return &m_AcctView;
    case ROW_NOTIFICATIONS: return &m_NotifView;
    case ROW_ADVANCED: return &m_AdvView;
    default: return nullptr;
    }
}

void COptDlg::OnListSelChange() {
    CBaseForm* next = PageOfRow(m_List.GetCurSel());
    if (!next || !next->m_hWnd) return;
    if (m_pCurrentForm && m_pCurrentForm != next && m_pCurrentForm->m_hWnd) m_pCurrentForm->ShowWindow(SW_HIDE);
    m_pCurrentForm = next;
    m_pCurrentForm->ShowWindow(SW_SHOW);
}

void COptDlg::EnableButtons(bool enable) {
    for (CWnd* button : {static_cast<CWnd*>(&m_OK), static_cast<CWnd*>(&m_Cancel), static_cast<CWnd*>(&m_Apply)})
        if (button->m_hWnd) button->EnableWindow(enable ? TRUE : FALSE);
}

void COptDlg::ShowFailure(int row, const CString& text) {
    m_List.SetCurSel(row);
    OnListSelChange();
    NMsgBox::ShowWarnMB(text.GetString());
}

bool COptDlg::SaveAllForms() {
    struct SCheck {
        CBaseForm* page;
        int row;
    };
    for (const SCheck& check :
         {SCheck{&m_AcctView, ROW_ACCOUNT}, SCheck{&m_GenView, ROW_GENERAL}, SCheck{&m_AdvView, ROW_ADVANCED}}) {
        CString error;
        if (!check.page->VerifyData(error)) {
            ShowFailure(check.row, error);
            return false;
        }
    }
    if (m_GenView.IsConnectionChanged() || m_AdvView.IsTimeoutsChanged()) {
        bool states[COptGenView::CONNECTION_BOXES];
        m_GenView.GetConnectionStates(states);
        int timeouts[COptAdvView::TIMEOUTS];
        m_AdvView.GetTimeouts(timeouts);
        SGUIToCorePreferences values;
        values.autoOther = states[0];
        values.autoAccept = states[1];
        values.autoCredentials = states[2];
        values.detectAccept = states[3];
        values.detectCredentials = states[4];
        values.storeCredentials = states[5];
        values.manualConnectTimeout = timeouts[0];
        values.manualObtainTimeout = timeouts[1];
        values.autoConnectTimeout = timeouts[2];
        values.autoObtainTimeout = timeouts[3];
        values.disconnectTimeout = timeouts[4];
        values.autoHttpDetectFirstTimeout = timeouts[5];
        values.autoHttpDetectTimeout = timeouts[6];
        values.manualHttpDetectTimeout = timeouts[7];
        values.httpDelayTimeout = timeouts[8];
        bool taken;
        {
            CWaitCursor wait;
            taken = Sender() ? Sender()(values) : SendThroughInsiderApi(values);
        }
        if (!taken) {
            // Nothing saved, and the new values stay pending: the next OK
            // or Apply sends them again.
            ShowFailure(m_AdvView.IsTimeoutsChanged() ? ROW_ADVANCED : ROW_GENERAL,
                        NResMan::LoadResString(kPreferencesRefused));
            return false;
        }
        m_GenView.CommitConnection();
        m_AdvView.CommitTimeouts();
    }
    for (CBaseForm* page : {static_cast<CBaseForm*>(&m_GenView), static_cast<CBaseForm*>(&m_AcctView),
                            static_cast<CBaseForm*>(&m_NotifView), static_cast<CBaseForm*>(&m_AdvView)})
        page->SaveChanges();
    return true;
}

void COptDlg::ApplyChanges() {
    if (!m_AcctView.IsAccountChanged()) return;
    if (CCapLogic::GetInstance().ApplyPrefChanges(true)) EnableButtons(false);
}
