// The main window's entries for the windows that come later. Each entry
// does nothing until its window fills it; until then a test sees that it
// was called.
#include <string>
#include <vector>

#include "CAutoLoginCredentialsDlg.h"
#include "CBaseReport.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CRegUserWiz.h"
#include "CTechWinDlg.h"
#include "CUserMessageNotifyDlg.h"
#include "SGuiAPInfo.h"
#include "SGuiUserInfo.h"
#include "CZuvoConfirmConnectionDlg.h"

namespace {

CMainDlg::EntryObserver g_entryObserver = nullptr;

void Entered(const char* entry) {
    if (CMainDlg::EntryObserver observer = g_entryObserver) observer(entry);
}

// The list's AP types and AP info values the counts go by.
constexpr int kApInfoLocked = 3;
constexpr int kApTypeOther = 3;
constexpr int kApTypeAdHoc = 8;

}  // namespace

void CMainDlg::ObserveEntries(EntryObserver observer) { g_entryObserver = observer; }

// --- The spot views ----------------------------------------------------------

void CMainDlg::RefreshSpots(bool disconnected) {
    Entered("RefreshSpots");
    m_SpotsView.RefreshSpots(disconnected);
}

void CMainDlg::SetModeButtons(bool automatic) {
    Entered("SetModeButtons");
    m_SpotsView.SetModeButtons(automatic);
}

void CMainDlg::RefreshConnStatusPanel() {
    Entered("RefreshConnStatusPanel");
    m_SpotsView.StatusPanel().Refresh();
}

CString CMainDlg::GetSignalText() {
    Entered("GetSignalText");
    return m_SpotsView.StatusPanel().GetSignalText();
}

CMainDlg::SSpotListCounts CMainDlg::GetSpotListCounts() {
    SSpotListCounts counts;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    std::vector<CRefCountPtr<SGuiAPInfo>> spots;
    model.GetGuiApInfoList(spots);
    // The records' fields change in place on the relay's thread.
    const auto hold = model.Hold();
    for (const CRefCountPtr<SGuiAPInfo>& ap : spots) {
        if (ap->m_availability == kApInfoLocked && !ap->m_preferred) ++counts.locked;
        if (ap->m_apType == kApTypeAdHoc) ++counts.adHoc;
        if (ap->m_apType == kApTypeOther) ++counts.other;
    }
    return counts;
}

// --- The technician window ----------------------------------------------------

void CMainDlg::AddTechWinReport(CBaseReport* report) {
    Entered("AddTechWinReport");
    // Only a window that was opened (and has not ended) reads reports.
    if (m_pTechWin && m_pTechWin->GetSafeHwnd()) m_pTechWin->AddReport(report);
}

void CMainDlg::PostTechWinLine(const WCHAR* line) {
    Entered("PostTechWinLine");
    if (line) ::PostTechWinLine(u"%s", line);
}

// --- The users view -------------------------------------------------------------

void CMainDlg::UpdateUsers() {
    Entered("UpdateUsers");
    m_UsersView.UpdateUsers();
}

void CMainDlg::ShowUsersNotListed() {
    Entered("ShowUsersNotListed");
    m_UsersView.ShowNotListed();
}

void CMainDlg::ShowUsersConnecting() {
    Entered("ShowUsersConnecting");
    m_UsersView.ShowConnecting();
}

CRefCountPtr<SGuiUserInfo> CMainDlg::FindUserByNick(const WCHAR* nick) {
    Entered("FindUserByNick");
    return m_UsersView.FindUserByNick(nick);
}

void CMainDlg::ShowUserMessage(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath, EMessageItemType type,
                               const WCHAR* text) {
    Entered("ShowUserMessage");
    // A missing or damaged picture file shows the default picture.
    CBaseBitmap picture;
    picture.SetBitmap(picturePath);
    CUserMessageNotifyDlg::Open(this, senderName, senderId,
                                picture.IsValid() ? static_cast<HBITMAP>(picture.GetSafeHandle()) : nullptr,
                                static_cast<int>(type), text);
}

// --- The dialogs ----------------------------------------------------------------

bool CMainDlg::AskAutoLoginCredentials(const CRefCountPtr<SGuiAPInfo>& ap, bool edit) {
    Entered(edit ? "EditStoredAutoLoginCredentials" : "AskAutoLoginCredentials");
    // The engine asks for corrections of credentials it holds: edit mode.
    return edit ? CAutoLoginCredentialsDlg::EditStored(ap, true) : CAutoLoginCredentialsDlg::AskNew(ap);
}

void CMainDlg::AskConfirmConnection(const std::string& bssid, const CSsid& ssid, bool disconnect, bool keepOpen) {
    Entered("AskConfirmConnection");
    CZuvoConfirmConnectionDlg::Ask(bssid, ssid, disconnect, keepOpen);
}

void CMainDlg::RegWizardSetBandwidthFlag() {
    Entered("RegWizardSetBandwidthFlag");
    CRegUserWiz::SetBandwidthFlag();
}

void CMainDlg::RegWizardShowFailed() {
    Entered("RegWizardShowFailed");
    if (CRegUserWiz* wizard = CRegUserWiz::GetOpen()) wizard->ShowFailed();
}

void CMainDlg::RegWizardShowEmailExists() {
    Entered("RegWizardShowEmailExists");
    if (CRegUserWiz* wizard = CRegUserWiz::GetOpen()) wizard->ShowEmailExists();
}

void CMainDlg::RegWizardShowRegistered() {
    Entered("RegWizardShowRegistered");
    if (CRegUserWiz* wizard = CRegUserWiz::GetOpen()) wizard->ShowRegistered();
}

// --- The Wi-Fi help view ----------------------------------------------------------

bool CMainDlg::RefreshHelpState() { return m_HelpView.RefreshState(); }

void CMainDlg::ResetHelpState() { m_HelpView.ResetState(); }
