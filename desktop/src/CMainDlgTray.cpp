// The main window's side of the tray notices: their results, the messages
// their buttons post, and the notices the window itself shows from its
// start-up (the got-better notice).
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CTrayNoticeWindow.h"
#include "CTray.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "CBaseMsgBox.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "platform/OutsideHosts.h"
#include "PremiumNotices.h"
#include "SGuiAPInfo.h"
#include "STrayNoticeLine.h"
#include "platform/ui/afx/COleDateTime.h"
#include "zuvo/resources/LangIds.h"

namespace {

// The got-better notice's strings.
constexpr UINT kGotBetterText = 1815;
constexpr UINT kGotBetterLink = 1816;
// The web page of result 2 and the exit command.
constexpr int kUpdateWebPage = 33;
constexpr UINT kExitCommand = 32967;
const WCHAR* const kPendingOperationVal = u"Pending Operation";
const WCHAR* const kCheckVersionVal = u"Check Version";
const WCHAR* const kStartingDateVal = u"Starting Date";
// Where the installer package lies on the maker's web host.
const WCHAR* const kPackagePath = u"/download/client/Zuvo.msi";

// The installer package on the download host.
std::u16string PackageUrl() {
    zuvo::net::HostPort where;
    if (!zuvo::net::OutsideHost(zuvo::net::hosts::kDownload, where)) return {};
    std::string url = "http://" + where.host;
    if (where.port != 0 && where.port != 80) url += ":" + std::to_string(where.port);
    std::u16string wide(url.begin(), url.end());
    return wide + kPackagePath;
}

}  // namespace

LRESULT CMainDlg::OnNoticeResult(WPARAM wParam, LPARAM lParam) {
    const int code = static_cast<int>(lParam);
    // A network's name (codes 5, 7 and 9 carry one) is this window's to
    // free; codes 6 and 8 may carry the notice's handle instead, and the
    // other codes nothing.
    CString ssid;
    if (wParam != 0 && code != 6 && code != 8) {
        auto* name = reinterpret_cast<CString*>(wParam);
        ssid = *name;
        delete name;
    }
    switch (code) {
    case 1:
        if (NZuvoWeb::OpenURL(PackageUrl().c_str()) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(IDS_286);
        break;
    case 2:
        if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(kUpdateWebPage)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
            NMsgBox::ShowInfoMsg(IDS_286);
        break;
    case 3: PostponeUpdateNotice(); break;
    case 4: BringToFront(); break;
    case 5:
    case 9:
        SetAlwaysConnectToPremium(1);
        ConnectToNamedNetwork(ssid);
        break;
    case 7:
        SetAlwaysConnectToPremium(3);
        ConnectToNamedNetwork(ssid);
        break;
    case 6:
    case 8:
        SetAlwaysConnectToPremium(2);
        SwitchToAutomaticMode();
        break;
    default: break;
    }
    // Nonzero: the result (and its name) was taken.
    return 1;
}

void CMainDlg::PostponeUpdateNotice() {
    WCHAR check[16] = {};
    CProperty(kCheckVersionVal, NRegEntries::APP_PROP_PATH).GetStr(check, 16);
    if (check[0] != 0 && std::u16string(check) == u"0") return;
    const CString today = COleDateTime::GetCurrentTime().Format();
    CProperty(kStartingDateVal, NRegEntries::APP_PROP_PATH).Set(today.GetString());
    CString line;
    line.Format(u"Next Software update notification: [%s]", today.GetString());
    PostTechWinLine(line.GetString());
}

void CMainDlg::ConnectToNamedNetwork(const CString& ssid) {
    if (ssid.IsEmpty()) return;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    CRefCountPtr<SGuiAPInfo> ap = model.GetBySSID(ssid, false);
    if (!ap) return;
    CMacAddr mac;
    CEncKey key;
    {
        const auto hold = model.Hold();
        mac = ap->m_bssid;
        key = ap->m_networkKey;
    }
    CZuvoApp::Queue().ConnectAP(mac, key);
    SetModeButtons(false);
}

void CMainDlg::SwitchToAutomaticMode() {
    // As the spots view's automatic-mode button: the engine chooses again.
    CConductorMan::GetInstance().SetAskGotoOptMode(false);
    if (CZuvoApp::Queue().ActivateOptimizer()) SetModeButtons(true);
    PostMessage(WM_MODE_CHANGED, 0, 0);
}

LRESULT CMainDlg::OnGotBetterNotice(WPARAM, LPARAM) {
    const std::vector<STrayNoticeLine> lines = {
        STrayNoticeLine(NResMan::LoadResString(kGotBetterText).GetString()),
        STrayNoticeLine(NResMan::LoadResString(kGotBetterLink).GetString(), false, true),
    };
    CTraySupport::GetInstance().ShowNotice(CTrayNoticeWindow::kGotBetter, lines, 0, m_hWnd, true, true, true, nullptr);
    return 0;
}

LRESULT CMainDlg::OnNoticeAction(WPARAM wParam, LPARAM) {
    if (CZuvoApp::RunUpdateInstaller(wParam != 0)) PostMessage(WM_COMMAND, kExitCommand, 0);
    return 0;
}

LRESULT CMainDlg::OnMandatoryUpdateClosed(WPARAM, LPARAM) {
    CProperty(kPendingOperationVal, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    PostMessage(WM_COMMAND, kExitCommand, 0);
    return 0;
}

LRESULT CMainDlg::OnModeChanged(WPARAM, LPARAM) {
    CTraySupport::GetInstance().CancelPremiumNotice();
    return 0;
}

void CMainDlg::CloseDownTray() { CTraySupport::GetInstance().Terminate(); }

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CFrameDlg::WindowProc(message, wParam, lParam);
    // The engine's and the community's news, the connection stages and the
    // commands are what change the tray state, the connected spot's tip and
    // the waiting events; the icon, which has no timer of its own while it
    // is steady, follows them here (an unchanged icon is not touched).
    if (message == WM_COMMAND || (message >= WM_USER && message < WM_USER + 0x100)) CTray::GetInstance().Refresh();
    return result;
}
