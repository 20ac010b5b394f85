// The embedded browser dialog's flow over the scripted host: the dialog of
// template 744 loads its local loading page, then on its DocumentComplete
// the target; a page without the marker cookie and a failed navigation end
// on the local no-internet page; an event URL started by a page of the
// service runs the page's cookie commands in order and is cancelled, the
// same URL started by another site's page runs nothing.
#include <string>
#include <vector>

#include "WebBrowserTestSupport.h"
#include "platform/Com.h"
#include "platform/Text.h"
#include "platform/UrlMon.h"
#include "platform/XmlDom.h"
#include "platform/ui/web/ScriptedWebHost.h"

namespace zuvo::test {

namespace {

const std::u16string kDialogLoading = u"file:///opt/zuvo/Help/BrowserDlg/loading.html";
const std::u16string kDialogNoInternet = u"file:///opt/zuvo/Help/BrowserDlg/nointernet.html";
const std::string kDialogService = "http://www.service.test/";

// A dialog written as the product's browser dialog is, with the mend that
// event commands run only when the page that started the navigation is one
// of the service's.
class FlowDialog : public CDialog {
public:
    FlowDialog() : CDialog(744u) {}
    ~FlowDialog() override {
        if (browser) browser->Release();
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        IUnknown* control = GetDlgItem(1657)->GetControlUnknown();
        if (control) control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
        if (browser) browser->put_Silent(VARIANT_FALSE);
        return TRUE;
    }

    void Open(const std::u16string& target) {
        if (loadPending) {
            NavigateTo(kDialogLoading);
            targetUrl = target;
        }
        ShowWindow(SW_SHOW);
    }
    void NavigateTo(const std::u16string& url) {
        if (browser) NavigateWeb(browser, url, navNoHistory | navNoReadFromCache | navNoWriteToCache);
    }

    void OnBeforeNavigate2(LPDISPATCH source, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL* cancel) {
        std::string u = WebText(url);
        if (u.find("http://event.") == std::string::npos) return;
        *cancel = TRUE;
        IWebBrowser2* frame = nullptr;
        BSTR starting = nullptr;
        if (source && source->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)) == S_OK) {
            frame->get_LocationURL(&starting);
            frame->Release();
        }
        bool fromService = WebText(starting).rfind(kDialogService, 0) == 0;
        SysFreeString(starting);
        if (fromService) RunCommands();
    }
    void OnDocumentComplete(LPDISPATCH, VARIANT* url) {
        if (loadPending) {
            loadPending = false;
            NavigateTo(targetUrl);
            return;
        }
        std::string u = WebText(url);
        if (u.rfind("http", 0) != 0) return;
        std::string cookie;
        if (!ReadCookie(cookie) || cookie.find("ZuvoMsg=zuvoPage") == std::string::npos) NavigateTo(kDialogNoInternet);
    }
    void OnNavigateError(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, BOOL*) { NavigateTo(kDialogNoInternet); }

    bool ReadCookie(std::string& cookie) {
        IDispatch* doc = nullptr;
        if (browser->get_Document(&doc) != S_OK || !doc) return false;
        IHTMLDocument2* html = nullptr;
        bool ok = false;
        if (doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)) == S_OK) {
            BSTR text = nullptr;
            ok = html->get_cookie(&text) == S_OK;
            cookie = WebText(text);
            SysFreeString(text);
            html->Release();
        }
        doc->Release();
        return ok;
    }

    void RunCommands() {
        std::string cookie;
        if (!ReadCookie(cookie)) return;
        size_t at = cookie.find("ZuvoPC=");
        if (at == std::string::npos) return;
        std::string piece = cookie.substr(at, cookie.find(';', at) - at);
        std::string value = piece.substr(piece.find('=') + 1);
        value = value.substr(0, value.find('='));
        std::u16string escaped = zuvo::text::FromUtf8(value);
        char16_t decoded[2084];
        DWORD length = 0;
        if (CoInternetParseUrl(escaped.c_str(), PARSE_CANONICALIZE, URL_UNESCAPE, decoded, 2084, &length, 0) != S_OK)
            return;
        IXMLDOMDocument* xml = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(&xml)),
                  S_OK);
        BSTR text = SysAllocString(decoded);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        xml->loadXML(text, &loaded);
        SysFreeString(text);
        IXMLDOMNode* root = nullptr;
        IXMLDOMNodeList* children = nullptr;
        if (xml->get_firstChild(&root) == S_OK && root->get_childNodes(&children) == S_OK) {
            IXMLDOMNode* child = nullptr;
            while (children->nextNode(&child) == S_OK) {
                IXMLDOMNamedNodeMap* attributes = nullptr;
                if (child->get_attributes(&attributes) == S_OK) {
                    BSTR idName = SysAllocString(u"id");
                    IXMLDOMNode* id = nullptr;
                    VARIANT v;
                    VariantInit(&v);
                    if (attributes->getNamedItem(idName, &id) == S_OK && id->get_nodeValue(&v) == S_OK &&
                        v.vt == VT_BSTR && VariantChangeType(&v, &v, 0, VT_I4) == S_OK)
                        commands.push_back(v.lVal);
                    VariantClear(&v);
                    if (id) id->Release();
                    SysFreeString(idName);
                    attributes->Release();
                }
                child->Release();
            }
        }
        if (children) children->Release();
        if (root) root->Release();
        xml->Release();
    }

    IWebBrowser2* browser = nullptr;
    bool loadPending = true;
    std::u16string targetUrl;
    std::vector<int> commands;

    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(FlowDialog, CDialog)
ON_EVENT(FlowDialog, 1657, 250, FlowDialog::OnBeforeNavigate2,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(FlowDialog, 1657, 259, FlowDialog::OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(FlowDialog, 1657, 271, FlowDialog::OnNavigateError,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

std::string Narrow(const std::u16string& s) { return zuvo::text::ToUtf8(s); }

using WebBrowserDialog = WebBrowserTest;

TEST_F(WebBrowserDialog, LoadingPageThenTargetThenNoInternetWhenTheMarkerIsMissing) {
    zuvo::web::ScriptedWebHost host;
    host.AddPage(Narrow(kDialogLoading), "");
    host.AddPage(Narrow(kDialogNoInternet), "");
    host.AddPage(kDialogService + "page73", "other=1; session=abc");  // a captive portal's page, say
    FlowDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    ASSERT_NE(dlg.browser, nullptr);
    dlg.Open(zuvo::text::FromUtf8(kDialogService + "page73"));
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer go " + Narrow(kDialogNoInternet), 1, 0); }));

    std::vector<std::string> expected = {
        "silent 0",
        "navigate " + Narrow(kDialogLoading) + " 14 ",
        "answer go " + Narrow(kDialogLoading),
        "navigate " + kDialogService + "page73 14 ",
        "answer go " + kDialogService + "page73",
        "cookie",
        "navigate " + Narrow(kDialogNoInternet) + " 14 ",
        "answer go " + Narrow(kDialogNoInternet),
    };
    EXPECT_EQ(host.Commands(), expected);

    // A failed navigation also ends on the no-internet page.
    dlg.NavigateTo(u"http://www.service.test/unreachable");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer go " + Narrow(kDialogNoInternet), 2, 0); }));
    BSTR location = nullptr;
    ASSERT_EQ(dlg.browser->get_LocationURL(&location), S_OK);
    EXPECT_EQ(WebText(location), Narrow(kDialogNoInternet));
    SysFreeString(location);
    dlg.DestroyWindow();
}

TEST_F(WebBrowserDialog, EventUrlRunsCookieCommandsInOrderOnlyFromTheServicesPages) {
    zuvo::web::ScriptedWebHost host;
    // Commands 3 (topology) then 1 (close), URL-escaped XML in the cookie.
    const std::string commandCookie =
        "ZuvoMsg=zuvoPage; ZuvoPC=%3Ccmds%3E%3Cc%20id%3D%223%22%2F%3E%3Cc%20id%3D%221%22%2F%3E%3C%2Fcmds%3E";
    host.AddPage(Narrow(kDialogLoading), "");
    host.AddPage(kDialogService + "page73", commandCookie);
    host.AddPage("http://elsewhere.test/", commandCookie);
    FlowDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    dlg.Open(zuvo::text::FromUtf8(kDialogService + "page73"));
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("cookie", 1, 0); }));
    ASSERT_TRUE(PumpWebUntil([&] {
        VARIANT_BOOL busy = VARIANT_TRUE;
        dlg.browser->get_Busy(&busy);
        return busy == VARIANT_FALSE;
    }));

    host.FollowLink("http://event.service.test/run");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer cancel http://event.service.test/run", 1, 0); }));
    EXPECT_EQ(dlg.commands, (std::vector<int>{3, 1}));
    BSTR location = nullptr;
    dlg.browser->get_LocationURL(&location);
    EXPECT_EQ(WebText(location), kDialogService + "page73");  // the page stays
    SysFreeString(location);

    // The same URL started by a frame of another site: cancelled, nothing run.
    host.FollowLink("http://event.service.test/run", "http://elsewhere.test/frame");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer cancel http://event.service.test/run", 2, 0); }));
    // And by another site's top-level page.
    dlg.NavigateTo(u"http://elsewhere.test/");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer go http://elsewhere.test/", 1, 0); }));
    host.FollowLink("http://event.service.test/run");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer cancel http://event.service.test/run", 3, 0); }));
    EXPECT_EQ(dlg.commands, (std::vector<int>{3, 1}));
    dlg.DestroyWindow();
}

}  // namespace

}  // namespace zuvo::test
