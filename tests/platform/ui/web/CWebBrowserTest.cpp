// The framework's browser wrapper over a template's control and a made one.
#include <string>

#include "WebBrowserTestSupport.h"
#include "platform/Text.h"
#include "platform/ui/web/CWebBrowser.h"
#include "platform/ui/web/ScriptedWebHost.h"

namespace zuvo::test {

namespace {

using CWebBrowserWrapper = WebBrowserTest;

TEST_F(CWebBrowserWrapper, NavigatesAndReadsTheDocumentOfATemplatesControlAndAMadeOne) {
    zuvo::web::ScriptedWebHost host;
    host.AddPage("http://offer.test/page", "ZuvoMsg=zuvoPage");
    AfxEnableControlContainer();
    CDialog dlg(744u);
    ASSERT_TRUE(dlg.Create(744u));
    CWebBrowser fromTemplate;
    ASSERT_TRUE(fromTemplate.SubclassDlgItem(1657, &dlg));
    EXPECT_EQ(fromTemplate.GetLocationURL(), CString(u""));
    EXPECT_EQ(fromTemplate.GetDocument(), nullptr);
    fromTemplate.SetSilent(TRUE);
    EXPECT_TRUE(fromTemplate.GetSilent());

    ASSERT_EQ(fromTemplate.Navigate(u"http://offer.test/page", nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(fromTemplate.GetBusy());
    ASSERT_TRUE(PumpWebUntil([&] { return !fromTemplate.GetBusy(); }));
    EXPECT_EQ(fromTemplate.GetLocationURL(), CString(u"http://offer.test/page"));
    IDispatch* doc = fromTemplate.GetDocument();
    ASSERT_NE(doc, nullptr);
    IHTMLDocument2* html = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)), S_OK);
    BSTR cookie = nullptr;
    ASSERT_EQ(html->get_cookie(&cookie), S_OK);
    EXPECT_EQ(WebText(cookie), "ZuvoMsg=zuvoPage");
    SysFreeString(cookie);
    html->Release();
    doc->Release();
    // The control's own refusals come back as they are.
    EXPECT_EQ(fromTemplate.Navigate(u"ftp://offer.test/x", nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);

    CWebBrowser made;
    ASSERT_TRUE(made.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 40), &dlg, 1029));
    EXPECT_NE(made.GetControlUnknown(), nullptr);
    CWebBrowser none;
    EXPECT_EQ(none.Navigate(u"http://offer.test/page", nullptr, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(none.GetLocationURL(), CString(u""));
    made.DestroyWindow();
    fromTemplate.UnsubclassWindow();
    dlg.DestroyWindow();
}

}  // namespace

}  // namespace zuvo::test
