// The main window's entries for the dialogs the spots list and the spots
// page open: the network-key dialog, the connection confirmation and the
// hotspot credentials dialogs.
#include <string>

#include "CAutoLoginCredentialsDlg.h"
#include "CEnterKeyDlg.h"
#include "CMainDlg.h"
#include "CZuvoConfirmConnectionDlg.h"

int CMainDlg::AskNetworkKey(CWnd* parent, const CRect& place, bool keyStored, CString& key, bool& changed) {
    changed = false;
    key.Empty();
    CEnterKeyDlg dlg(place, parent, keyStored);
    const INT_PTR answer = dlg.DoModal();
    if (answer != IDOK) return static_cast<int>(answer);
    // Not entered: the placeholder stayed, the stored key is kept.
    changed = dlg.IsKeyEntered();
    if (changed) key = dlg.GetEnteredKey();
    return IDOK;
}

bool CMainDlg::ConfirmSpotConnection(const std::string& bssid, const CSsid& name) {
    // The user's own connection: nothing to disconnect, and the question
    // stays while the engine connects elsewhere, until the spot is gone.
    return CZuvoConfirmConnectionDlg::Ask(bssid, name, false, true);
}

bool CMainDlg::WasSpotConfirmed(const CSsid& name) { return !CZuvoConfirmConnectionDlg::IsUnconfirmed(name); }

bool CMainDlg::GetConfirmationSpotName(CSsid& name) {
    const SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
    if (!open.dialog) return false;
    name = open.ssid;
    return true;
}

void CMainDlg::CloseStaleConfirmation(bool anyConnected, const CSsid& connectedName, bool spotListed) {
    SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
    if (!open.dialog) return;
    // With no network connected the engine has connected nowhere else (it
    // may be waiting for this very answer): only the listing decides then.
    CZuvoConfirmConnectionDlg::CloseIfStale(anyConnected ? connectedName : open.ssid, open, spotListed);
}

bool CMainDlg::EditSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap) {
    return CAutoLoginCredentialsDlg::EditStored(ap, false);
}

bool CMainDlg::AskSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap) { return CAutoLoginCredentialsDlg::AskNew(ap); }

void CMainDlg::RemoveSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap) { CAutoLoginCredentialsDlg::RemoveStored(ap); }
