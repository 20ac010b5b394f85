// The helpers that start with the main window: the captive-portal support
// and the premium balance poller (the close-down ends both).
#include "CCaptiveConnectSupport.h"
#include "CMainDlg.h"
#include "CPremiumBalancePoller.h"

void CMainDlg::StartHelpers() {
    // The captive-portal list is read once for the run; the balance poller
    // tells the window when the balance text changed.
    CCaptiveConnectSupport::GetInstance();
    CPremiumBalancePoller::GetInstance().SetChangeCallback(&CMainDlg::OnPremiumBalanceChanged);
}
