// The bottom banner: a page of the service shown in an embedded browser
// over the banner strip once the page has said, by a marker in its cookie,
// that it is a banner; until then (and after any failure) the placeholder
// picture shows, and a click on it opens the create-account link.
#include <string>

#include "CBannerBrowser.h"
#include "CConductorDatabase.h"
#include "CLogger.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NGlobalUtils.h"
#include "NResMan.h"
#include "CBaseMsgBox.h"
#include "NZuvoWeb.h"
#include "SGuiAPInfo.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/Bstr.h"
#include "platform/ui/web/WebBrowser.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr unsigned kBannerFileId = 304;
constexpr unsigned kTraceBannerNavigate = 795;
constexpr unsigned kTraceBannerNavigateFailed = 796;
constexpr unsigned kTraceBannerCookieLength = 797;
constexpr unsigned kTraceBannerCookieUnread = 798;
constexpr unsigned kTraceBannerShown = 799;
// The browser's document events.
constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kNavigateError = 271;
constexpr DISPID kNewWindow = 273;
// Searched for as a substring, so the page may set other cookies before or after it.
const char16_t kBannerMarker[] = u"ZuvoMsg=Bottom+Banner";

// Returns null while logging is off, so a caller tests the pointer once and skips building the
// trace arguments.
CLogger* Log() {
    CLogger& log = CLogger::GetInstance();
    return log.IsEnabled() ? &log : nullptr;
}

// "scheme://host[:port]" of an address, lower-cased; empty when it has none.
std::u16string Origin(const std::u16string& url) {
    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string::npos || scheme == 0) return {};
    size_t end = url.find_first_of(u"/?#", scheme + 3);
    std::u16string origin = url.substr(0, end == std::u16string::npos ? url.size() : end);
    for (auto& c : origin)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return origin.size() > scheme + 3 ? origin : std::u16string();
}

}  // namespace

// Events are routed by control id and dispatch id, so the browser must be created with
// kBannerBrowserId. Each VTS list must match its handler's parameters in number, order and type.
BEGIN_EVENTSINK_MAP(CMainDlg, CFrameDlg)
ON_EVENT(CMainDlg, CMainDlg::kBannerBrowserId, kDocumentComplete, CMainDlg::OnBannerDocumentComplete,
         VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(CMainDlg, CMainDlg::kBannerBrowserId, kNavigateError, CMainDlg::OnBannerNavigateError,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(CMainDlg, CMainDlg::kBannerBrowserId, kNewWindow, CMainDlg::OnBannerNewWindow,
         VTS_PDISPATCH VTS_PBOOL VTS_UI4 VTS_BSTR VTS_BSTR)
END_EVENTSINK_MAP()

void CMainDlg::CreateBanner() {
    m_Banner = std::make_unique<CBannerBrowser>();
    const CRect strip = GetCtrlRect(m_BannerStrip);
    if (!m_Banner->Create(u"", WS_CHILD | WS_VISIBLE, strip, this, kBannerBrowserId)) {
        // A null m_Banner marks the missing browser; the other banner methods test for it and the
        // placeholder stays.
        m_Banner.reset();
        return;
    }
    m_Banner->SetSilent(TRUE);
    // Shrunk to nothing until a page has proved to be a banner, so the placeholder beneath stays
    // visible and clickable.
    m_Banner->MoveWindow(CRect(0, 0, 0, 0));
}

void CMainDlg::PlaceBannerBrowser() {
    if (!m_Banner || !m_Banner->m_hWnd) return;
    // Reads m_bBannerPlaceholder, so callers set that flag before calling this.
    m_Banner->MoveWindow(m_bBannerPlaceholder ? CRect(0, 0, 0, 0) : GetBannerRect());
}

void CMainDlg::NavigateBanner() {
    // One navigation runs at a time: m_bBannerPending is set once the browser accepts the request
    // and cleared by the document-complete or navigate-error event.
    if (!m_bBannerConfigured || m_bBannerPending || !m_Banner || !m_Banner->m_hWnd) return;
    const std::u16string url = NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(kBannerWebPage)).c_str();
    CRefCountPtr<SGuiAPInfo> connected = CConductorDatabase::GetInstance().GetConnectedAP();
    // The size comes from the layout and not from the browser window, which is empty while the
    // placeholder shows.
    const CRect banner = GetBannerRect();
    const std::u16string headers = ZuvoStrFormatW(
        u"cnc: %d\r\ncnu: %d\r\ncnr: %lld\r\nsize_x: %d\r\nsize_y: %d\r\nclVer: %lld\r\n",
        static_cast<int>(CConductorDatabase::GetInstance().GetClientId()),
        static_cast<int>(CUserPrefs::GetInstance().GetUserID()),
        static_cast<long long>(connected ? connected->m_cnrId : 0), banner.Width(), banner.Height(),
        static_cast<long long>(NGlobalUtils::converVersionTo64bit(static_cast<int>(CZuvoApp::CLIENT_VERSION))));
    if (CLogger* log = Log()) {
        std::u16string traced = headers;
        // Line breaks become semicolons so that the headers stay on one trace line.
        for (auto& c : traced)
            if (c == u'\r' || c == u'\n') c = u';';
        log->LogTrace(LOG_MODULE_GENERAL, kBannerFileId, __LINE__, LOG_LEVEL_TRACE, kTraceBannerNavigate, "%S|%S|",
                      url.c_str(), traced.c_str());
    }
    VARIANT flags{};
    flags.vt = VT_I4;
    flags.lVal = kBannerNavigateFlags;
    VARIANT extra{};
    extra.vt = VT_BSTR;
    // The string stays owned here and is freed after the call, whether or not Navigate succeeds.
    extra.bstrVal = SysAllocString(headers.c_str());
    const HRESULT result = m_Banner->Navigate(url.c_str(), &flags, nullptr, nullptr, &extra);
    SysFreeString(extra.bstrVal);
    // Success only means that the navigation was started; the events decide what is shown. After a
    // failure nothing is pending, so the next call can try again.
    if (SUCCEEDED(result)) {
        m_bBannerPending = true;
    } else if (CLogger* log = Log()) {
        log->LogTrace(LOG_MODULE_GENERAL, kBannerFileId, __LINE__, LOG_LEVEL_WARNING, kTraceBannerNavigateFailed, "%d|",
                      static_cast<int>(result));
    }
}

// Compares where the browser ended up, after any redirect, with the configured page's origin. The
// empty check matters because two addresses without an origin would otherwise compare equal. The
// caller must have checked m_Banner.
bool CMainDlg::IsBannerDocumentOurs() {
    const std::u16string service = Origin(
        NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(kBannerWebPage)).c_str());
    const std::u16string document = Origin(m_Banner->GetLocationURL().GetString());
    return !service.empty() && service == document;
}

void CMainDlg::OnBannerDocumentComplete(LPDISPATCH, VARIANT*) {
    // Once a navigation is settled, later document events, such as one for an error page, change
    // nothing.
    if (!m_bBannerPending || !m_Banner) return;
    // Separates a cookie that could not be read from one that was read but lacks the marker; the
    // two are traced differently.
    bool read = false;
    std::u16string cookie;
    // Only the service's own page may say it is a banner.
    if (IsBannerDocumentOurs()) {
        if (IDispatch* document = m_Banner->GetDocument()) {
            // QueryInterface adds a reference of its own, so html and document are each released.
            IHTMLDocument2* html = nullptr;
            if (document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)) == S_OK && html) {
                BSTR text = nullptr;
                if (html->get_cookie(&text) == S_OK) {
                    read = true;
                    if (text) cookie = text;
                }
                // SysFreeString accepts null, which covers a page without a cookie.
                SysFreeString(text);
                html->Release();
            }
            document->Release();
        }
    }
    if (read && cookie.find(kBannerMarker) != std::u16string::npos) {
        if (CLogger* log = Log())
            log->LogTrace(LOG_MODULE_GENERAL, kBannerFileId, __LINE__, LOG_LEVEL_TRACE, kTraceBannerShown, "%d|", 1);
        m_bBannerPlaceholder = false;
    } else if (read) {
        // The cookie is the page's session: only its length is traced.
        if (CLogger* log = Log())
            log->LogTrace(LOG_MODULE_GENERAL, kBannerFileId, __LINE__, LOG_LEVEL_TRACE, kTraceBannerCookieLength, "%d|",
                          static_cast<int>(cookie.size()));
    } else if (CLogger* log = Log()) {
        log->LogTrace(LOG_MODULE_GENERAL, kBannerFileId, __LINE__, LOG_LEVEL_WARNING, kTraceBannerCookieUnread, "%d|",
                      0);
    }
    std::fill(cookie.begin(), cookie.end(), u'\0');
    m_bBannerPending = false;
    PlaceBannerBrowser();
    InvalidateRect(GetBannerRect(), TRUE);
}

void CMainDlg::OnBannerNavigateError(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, BOOL*) {
    m_bBannerPending = false;
    // The placeholder returns even if an earlier banner was showing. The cancel argument is left
    // alone, so the browser may still load its own error page, but in a window of no size.
    m_bBannerPlaceholder = true;
    PlaceBannerBrowser();
    InvalidateRect(GetBannerRect(), TRUE);
}

void CMainDlg::OnBannerNewWindow(LPDISPATCH*, BOOL* cancel, DWORD, BSTR, BSTR url) {
    // Cancelled before the address is looked at, so no pop-up window opens even when the address
    // is missing or refused. A valid address goes to NZuvoWeb::OpenURL instead.
    if (cancel) *cancel = TRUE;
    if (!url || !NZuvoWeb::ValidateURL(url)) return;
    if (NZuvoWeb::OpenURL(url) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(IDS_286);
}
