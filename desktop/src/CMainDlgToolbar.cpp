// The browser toolbar's offer: once at start, when the installation allows
// it, unless the user chose a later date or the toolbar is in every browser
// already; and from the menu while it is missing somewhere.
#include "CClientPrefs.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CZuvoToolbar.h"
#include "CZuvoToolbarDlg.h"
#include "NRegEntries.h"
#include "platform/ui/afx/COleDateTime.h"

namespace {

constexpr const WCHAR* kToolbarOfferedVal = u"Toolbar offered";
constexpr const WCHAR* kDelayToolbarVal = u"DelayToolbar";
constexpr UINT kDelayChars = 127;

// Whether the user's "later" date still lies ahead; a date that does not
// parse is no delay.
bool OfferDelayed() {
    WCHAR text[kDelayChars + 1] = {};
    if (!CProperty(kDelayToolbarVal, NRegEntries::APP_PROP_PATH).GetStr(text, kDelayChars + 1) || !text[0])
        return false;
    COleDateTime when;
    if (!when.ParseDateTime(text) || when.GetStatus() != COleDateTime::valid) return false;
    return when > COleDateTime::GetCurrentTime();
}

}  // namespace

LRESULT CMainDlg::OnOfferToolbar(WPARAM, LPARAM) {
    if (IsExiting() || !CClientPrefs::GetDefOfferToolbar()) return 0;
    CProperty offered(kToolbarOfferedVal, NRegEntries::APP_PROP_PATH);
    if (static_cast<DWORD>(offered) != 0 || OfferDelayed()) return 0;
    offered.Set(static_cast<DWORD>(1));
    if (!GetBrowserToolbars().AreInstalled()) OpenToolbarOffer(true);
    // The menu reads the toolbars again.
    m_nToolbarMissing = -1;
    return 0;
}

bool CMainDlg::IsToolbarMissing() { return !GetBrowserToolbars().AreInstalled(); }

void CMainDlg::OpenToolbarOffer(bool taskbar) {
    CZuvoToolbarDlg offer(taskbar);
    offer.DoModal();
}
