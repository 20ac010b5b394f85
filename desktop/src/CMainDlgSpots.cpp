// The main window's entries for the dialogs the spots list and the spots
// page open: the network-key dialog, the connection confirmation and the
// hotspot credentials dialogs. Until those dialogs' windows come they
// answer as a dialog the user closed: no key, nothing stored; the
// confirmation lets the connection go ahead, as a user who was not asked.
#include "CMainDlg.h"

int CMainDlg::AskNetworkKey(CWnd*, const CRect&, bool, CString&, bool& changed) {
    changed = false;
    return IDCANCEL;
}

bool CMainDlg::ConfirmSpotConnection(const CString&, const CString&) { return true; }

bool CMainDlg::WasSpotConfirmed(const CString&) { return false; }

CString CMainDlg::GetConfirmationSpotName() { return CString(); }

void CMainDlg::CloseStaleConfirmation(const CString&, bool) {}

bool CMainDlg::EditSpotCredentials(const CRefCountPtr<SGuiAPInfo>&) { return false; }

bool CMainDlg::AskSpotCredentials(const CRefCountPtr<SGuiAPInfo>&) { return false; }

void CMainDlg::RemoveSpotCredentials(const CRefCountPtr<SGuiAPInfo>&) {}
