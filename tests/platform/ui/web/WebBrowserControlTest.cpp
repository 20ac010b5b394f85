// The browser control's framework side over the scripted host: hosted
// controls by class id, the event-sink entries with the six events'
// parameters, the Cancel flags reaching the host, bad input refused, a host
// that dies, and records of the host that are malformed.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WebBrowserRecorder.h"
#include "WebBrowserTestSupport.h"
#include "platform/Text.h"
#include "platform/ui/web/ScriptedWebHost.h"
#include "platform/ui/web/WebHostProtocol.h"

namespace zuvo::test {

namespace {

using WebBrowserControl = WebBrowserTest;

TEST_F(WebBrowserControl, CreateControlAndTheTemplatesControlHandOutTheObjectTheirWindowHolds) {
    AfxEnableControlContainer();
    CDialog dlg(744u);
    ASSERT_TRUE(dlg.Create(744u));
    CWnd* fromTemplate = dlg.GetDlgItem(1657);
    ASSERT_NE(fromTemplate, nullptr);
    IUnknown* templateObject = fromTemplate->GetControlUnknown();
    ASSERT_NE(templateObject, nullptr);
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(templateObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
    IUnknown* identity = nullptr;
    ASSERT_EQ(browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, templateObject);
    identity->Release();
    browser->Release();

    CWnd made;
    ASSERT_TRUE(made.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), &dlg, 1898));
    EXPECT_EQ(CWnd::FromHandlePermanent(made.m_hWnd), &made);
    EXPECT_EQ(made.GetDlgCtrlID(), 1898);
    ASSERT_NE(made.GetControlUnknown(), nullptr);
    EXPECT_EQ(made.GetControlUnknown(), dlg.GetDlgItem(1898)->GetControlUnknown());
    EXPECT_NE(made.GetControlUnknown(), templateObject);

    CWnd byText;
    EXPECT_TRUE(byText.CreateControl(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", nullptr, WS_CHILD, CRect(0, 0, 10, 10),
                                     &dlg, 1899));
    CWnd unknown;
    EXPECT_FALSE(unknown.CreateControl(u"{00000000-0000-0000-0000-0000000000AB}", nullptr, WS_CHILD,
                                       CRect(0, 0, 10, 10), &dlg, 1900));
    EXPECT_EQ(unknown.m_hWnd, nullptr);
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), &dlg, 1901));
    EXPECT_EQ(plain.GetControlUnknown(), nullptr);
    made.DestroyWindow();
    byText.DestroyWindow();
    plain.DestroyWindow();
    dlg.DestroyWindow();
}

TEST_F(WebBrowserControl, EventSinkEntriesReceiveTheirParametersAndCancelReachesTheHost) {
    zuvo::web::ScriptedWebHost host;
    host.AddPage("http://a.test/one", "k=v");
    host.AddPage("http://a.test/two", "");
    RecorderDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    ASSERT_NE(dlg.browser, nullptr);
    IDispatch* none = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(dlg.browser->get_Document(&none), S_FALSE);
    EXPECT_EQ(none, nullptr);

    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/one", 14, u"cnc: 1\r\ncnu: 2\r\n"), S_OK);
    VARIANT_BOOL busy = VARIANT_FALSE;
    dlg.browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_TRUE);
    ASSERT_TRUE(PumpWebUntil([&] { return EventsEnd(dlg, "document http://a.test/one"); }));
    EXPECT_EQ(dlg.events, (std::vector<std::string>{
                              "before http://a.test/one flags=0 frame= post=<empty> headers= top from ",
                              "navigated http://a.test/one",
                              "download",
                              "document http://a.test/one",
                          }));
    EXPECT_TRUE(host.WaitForCommand("navigate http://a.test/one 14 cnc: 1\r\ncnu: 2\r\n"));
    dlg.browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE);
    IDispatch* doc = nullptr;
    ASSERT_EQ(dlg.browser->get_Document(&doc), S_OK);
    IHTMLDocument2* html = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)), S_OK);
    BSTR cookie = nullptr;
    ASSERT_EQ(html->get_cookie(&cookie), S_OK);
    EXPECT_EQ(WebText(cookie), "k=v");
    SysFreeString(cookie);
    html->Release();
    doc->Release();

    // A cancelled navigation: the host is told, nothing loads.
    dlg.events.clear();
    dlg.cancelUrls = {"http://a.test/two"};
    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/two"), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer cancel http://a.test/two", 1, 0); }));
    dlg.browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE);

    // A failed one; then new windows, cancelled and allowed, and one of a
    // scheme that is never opened (no event, cancelled).
    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/missing"), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return EventsEnd(dlg, "download"); }));
    host.OpenWindow("http://b.test/pop");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer cancel http://b.test/pop", 1, 0); }));
    dlg.cancelWindows = false;
    host.OpenWindow("ftp://b.test/file");
    host.OpenWindow("http://b.test/pop2");
    ASSERT_TRUE(PumpWebUntil([&] { return host.WaitForCommand("answer go http://b.test/pop2", 1, 0); }));
    EXPECT_TRUE(host.WaitForCommand("answer cancel ftp://b.test/file", 1, 0));
    ASSERT_TRUE(
        PumpWebUntil([&] { return EventsEnd(dlg, "document http://b.test/pop2") || EventsEnd(dlg, "download"); }));
    std::vector<std::string> expected = {
        "before http://a.test/two flags=0 frame= post=<empty> headers= top from http://a.test/one",
        "before http://a.test/missing flags=0 frame= post=<empty> headers= top from http://a.test/one",
        "error http://a.test/missing 0x800C0005",
        "download",
        "window http://b.test/pop from http://a.test/one flags=0",
        "window http://b.test/pop2 from http://a.test/one flags=0",
    };
    std::vector<std::string> got(dlg.events.begin(), dlg.events.begin() + std::min(dlg.events.size(), expected.size()));
    EXPECT_EQ(got, expected);
    dlg.DestroyWindow();
}

TEST_F(WebBrowserControl, RefusesOtherSchemesAndHeaderLinesThatCouldInjectAndStartsNoHost) {
    zuvo::web::ScriptedWebHost host;
    RecorderDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    struct Case {
        std::u16string url;
        std::u16string headers;
        HRESULT hr;
    };
    const Case cases[] = {
        {u"ftp://a.test/", u"", E_INVALIDARG},
        {u"javascript:alert(1)", u"", E_INVALIDARG},
        {u"about:blank", u"", E_INVALIDARG},
        {u"data:text/html,x", u"", E_INVALIDARG},
        {u"http://a.test/\r\nx", u"", E_INVALIDARG},
        {u"", u"", E_INVALIDARG},
        {u"http://a.test/", u"cnc: 1\ncnu: 2\r\n", E_INVALIDARG},
        {u"http://a.test/", u"cnc: 1\rInjected: 1\r\n", E_INVALIDARG},
        {u"http://a.test/", u"cnc: 1\r\n\r\nBody", E_INVALIDARG},
        {u"http://a.test/", u"no colon\r\n", E_INVALIDARG},
        {u"http://a.test/", u": value\r\n", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.url + u" | " + c.headers));
        EXPECT_EQ(NavigateWeb(dlg.browser, c.url, 0, c.headers), c.hr);
    }
    EXPECT_EQ(NavigateWeb(dlg.browser, u"http://a.test/", navOpenInNewWindow), E_NOTIMPL);
    EXPECT_EQ(host.Started(), 0);
    BSTR url = SysAllocString(u"http://a.test/");
    VARIANT empty, target, post;
    VariantInit(&empty);
    VariantInit(&target);
    VariantInit(&post);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(u"_blank");
    EXPECT_EQ(dlg.browser->Navigate(url, &empty, &target, &empty, &empty), E_INVALIDARG);
    VariantClear(&target);
    post.vt = VT_BSTR;
    post.bstrVal = SysAllocString(u"a=1");
    EXPECT_EQ(dlg.browser->Navigate(url, &empty, &empty, &post, &empty), E_NOTIMPL);
    VariantClear(&post);
    SysFreeString(url);
    EXPECT_EQ(host.Started(), 0);
    dlg.DestroyWindow();
}

TEST_F(WebBrowserControl, HostDeathEndsThePendingNavigationWithAnErrorAndTheNextNavigationStartsANewHost) {
    zuvo::web::ScriptedWebHost host;
    host.AddPage("http://a.test/one", "");
    RecorderDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    dlg.onBefore = [&] { host.Die(); };
    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/one"), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return EventsEnd(dlg, "error http://a.test/one 0x800C0007"); }));
    VARIANT_BOOL busy = VARIANT_TRUE;
    dlg.browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE);
    BSTR cookie = nullptr;
    IDispatch* doc = nullptr;
    EXPECT_EQ(dlg.browser->get_Document(&doc), S_FALSE);

    dlg.onBefore = nullptr;
    dlg.events.clear();
    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/one"), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return EventsEnd(dlg, "document http://a.test/one"); }));
    EXPECT_EQ(host.Started(), 2);
    SysFreeString(cookie);
    dlg.DestroyWindow();
}

TEST_F(WebBrowserControl, MalformedOversizedAndUnknownRecordsAreDroppedAndTheStreamStaysInStep) {
    using namespace zuvo::webhost;
    int hostEnd = -1;
    zuvo::web::SetHostStarter([&](const zuvo::web::HostLaunch&) -> std::optional<zuvo::web::HostChannel> {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
        hostEnd = fds[1];
        return zuvo::web::HostChannel{fds[0], 0};
    });
    RecorderDialog dlg;
    ASSERT_TRUE(dlg.Create(744u));
    ASSERT_EQ(NavigateWeb(dlg.browser, u"http://a.test/one"), S_OK);
    ASSERT_GE(hostEnd, 0);

    std::string bytes;
    bytes += RecordWriter(99).Text("unknown").Frame();
    bytes += RecordWriter(static_cast<uint8_t>(Event::NavigateComplete)).Frame();  // its URL missing
    bytes +=
        RecordWriter(static_cast<uint8_t>(Event::DocumentComplete)).Text("x").Number(7).Frame();  // one field too many
    std::string big = RecordWriter(static_cast<uint8_t>(Event::Title)).Text(std::string(kMaxFrame + 10, 'x')).Frame();
    bytes += big;
    bytes += RecordWriter(static_cast<uint8_t>(Event::NavigateComplete)).Text("http://a.test/one").Frame();
    bytes += RecordWriter(static_cast<uint8_t>(Event::DocumentComplete)).Text("http://a.test/one").Frame();
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(hostEnd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    });
    bool done = PumpWebUntil([&] { return EventsEnd(dlg, "document http://a.test/one"); });
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"navigated http://a.test/one", "document http://a.test/one"}));
    dlg.DestroyWindow();
    zuvo::web::SetHostStarter(nullptr);
    close(hostEnd);
}

}  // namespace

}  // namespace zuvo::test
