// The wizard's sheet before the installation: the page sequence that the
// toolbar on the machine, the command line and the partner offer decide
// (pages, Next's texts, Back, the page hits), Cancel's question, and the
// destination rules of the welcome page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CommandLineParser.h"
#include "InstallOptions.h"
#include "MachineRootFixture.h"
#include "SetupLog.h"
#include "SheetSupport.h"
#include "Statistics.h"
#include "ZuvoToolbarIdentity.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/web/ScriptedWebHost.h"
#include "zuvo/resources/SetupIds.h"

namespace wizard_sheet_test {

namespace wz = zuvo::test::wizard;
namespace hl = zuvo::ui::headless;
using zuvo::text::ToUtf8;

constexpr const char16_t* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr const char16_t* kFirefoxKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";

const char* kGoodOffer =
    "<ZuvoOfferProductName>Partner Tool</ZuvoOfferProductName>"
    "<ZuvoOfferDownloadURL>http://partner.example/get</ZuvoOfferDownloadURL>"
    "<ZuvoOfferAction>OpenBrowser</ZuvoOfferAction>";

// The body's side of a scenario: the work folder, the headless screen and
// the browser control's pages (the local ones, the offer's and the report
// page, each with the maker's marker).
struct SheetBody {
    explicit SheetBody(const zuvo::test::EngineScenario& scenario) {
        wz::EnterWorkFolder(scenario.Root());
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        for (const char16_t* page : {u"downloadOffer.html", u"noOfferAvailable.html", u"FinishPage.html"})
            host.AddPage(ToUtf8(LocalPageUrl(page)), "");
    }
    ~SheetBody() { setupwizard::CloseLog(); }
    // The offer's text as the web fixture serves it; empty `text` with
    // `reachable` false: an address where nothing answers.
    void Offer(const zuvo::test::EngineScenario& scenario, const std::string& text, bool reachable = true) {
        std::ofstream(scenario.WebFilesFolder() + "/offer.txt") << text;
        const std::u16string url = reachable ? WebHostBase() + u"/offer.txt"
                                             : std::u16string(u"http://127.0.0.1:1/offer.txt");
        ASSERT_TRUE(wz::SetUserString(kAppKey, u"Debug Offer URL", url));
        host.AddPage(ToUtf8(url), "ZuvoMsg=zuvoPage");
    }
    zuvo::web::ScriptedWebHost host;
};

// A step that presses a wizard button once the page is `page` and the
// button is enabled.
wz::SheetStep Press(int page, int button) {
    return [page, button](CZuvoWizard& sheet) {
        if (wz::ActivePage(sheet) != page) return false;
        const int id = button == PSBTN_NEXT ? ID_WIZNEXT : ID_WIZBACK;
        if (!wz::ItemEnabled(sheet.m_hWnd, id) || !wz::ItemVisible(sheet.m_hWnd, id)) return false;
        sheet.PressButton(button);
        return true;
    };
}

wz::SheetStep TickAccept() {
    return [](CZuvoWizard& sheet) {
        if (wz::ActivePage(sheet) != 1) return false;
        HWND page = sheet.WelcomePage().m_hWnd;
        ::CheckDlgButton(page, IDC_1006, BST_CHECKED);
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_1006, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_1006)));
        return true;
    };
}

struct SequenceCase {
    const char* name;
    bool ieToolbar;
    int firefox;  // 0 absent, 1 present without the toolbar, 2 with it
    const char* arguments;
    const char* offer;  // text served, or null: the fetch fails
    // The pages Next visits up to the installing page, as hit numbers.
    std::vector<int> pages;
    const char* welcomeNext;
    const char* welcomeClick;
};

TEST(WizardSheet, ThePageSequenceFollowsTheToolbarTheSwitchesAndTheOffer) {
    const SequenceCase cases[] = {
        {"nothing installed, an offer",
         false,
         0,
         "/h",
         kGoodOffer,
         {1, 2, 4, 5},
         "Next >",
         "Click \"Next\" to continue"},
        {"the system browser's toolbar, an offer",
         true,
         0,
         "/h",
         kGoodOffer,
         {1, 4, 5},
         "Next >",
         "Click \"Next\" to continue"},
        {"the system browser's toolbar, no offer",
         true,
         0,
         "/h",
         nullptr,
         {1, 5},
         "Install >",
         "Click \"Install\" to continue"},
        {"Firefox without the toolbar, an empty offer",
         false,
         1,
         "/h",
         "",
         {1, 2, 4, 5},
         "Next >",
         "Click \"Next\" to continue"},
        {"Firefox with the toolbar, an offer",
         false,
         2,
         "/h",
         kGoodOffer,
         {1, 4, 5},
         "Next >",
         "Click \"Next\" to continue"},
        {"a broken offer",
         false,
         0,
         "/h",
         "<ZuvoOfferAction>Execute</ZuvoOfferAction>",
         {1, 2, 5},
         "Next >",
         "Click \"Next\" to continue"},
        {"no toolbar page, no offer by the switches",
         false,
         0,
         "/t /o",
         kGoodOffer,
         {1, 5},
         "Install >",
         "Click \"Install\" to continue"},
        {"no offer by the switch", false, 0, "/o", kGoodOffer, {1, 2, 5}, "Next >", "Click \"Next\" to continue"},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const SequenceCase& c = cases[index];
        SCOPED_TRACE(c.name);
        // One child per case: the parent names the case its child runs.
        if (!zuvo::test::EngineScenario::InChild()) {
            setenv("ZUVO_SHEET_CASE", std::to_string(index).c_str(), 1);
        } else if (std::to_string(index) != getenv("ZUVO_SHEET_CASE")) {
            continue;
        }
        zuvo::test::EngineScenario scenario;
        if (!scenario.RunBody()) continue;
        SheetBody body(scenario);
        if (c.ieToolbar) {
            ASSERT_TRUE(wz::MakeMachineKey(NZuvoToolbar::REGISTRY_KEY));
        }
        if (c.firefox) {
            ASSERT_TRUE(wz::MakeMachineKey(kFirefoxKey));
            WCHAR appData[MAX_PATH] = {};
            ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, appData), S_OK);
            std::string host;
            ASSERT_TRUE(zuvo::fs::ToHostPath(
                (std::u16string(appData) + u"\\Mozilla\\Firefox\\Profiles\\abcd1234.default\\extensions").c_str(),
                host));
            std::filesystem::create_directories(host);
            if (c.firefox == 2) {
                std::filesystem::create_directories(host + "/" + ToUtf8(NZuvoToolbar::EXTENSION_ID) + "/chrome");
                std::ofstream(host + "/" + ToUtf8(NZuvoToolbar::EXTENSION_ID) + "/chrome/Zuvo.jar") << "jar";
            }
        }
        body.Offer(scenario, c.offer ? c.offer : "", c.offer != nullptr);
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, zuvo::text::FromUtf8(c.arguments));
        CStatisticsModule::Instance().SetSendHits(CCommandLineParser::Instance().SendHits());

        CZuvoWizard sheet;
        sheet.SetSkipToolbarPage(!CCommandLineParser::Instance().InstallToolbar());
        sheet.SetNoOffer(!CCommandLineParser::Instance().OtherApplication());
        std::vector<std::string> seen;
        std::vector<wz::SheetStep> steps;
        steps.push_back([&](CZuvoWizard& s) {
            if (wz::ActivePage(s) != 1) return false;
            // Next is offered only once the licence is accepted.
            EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, ID_WIZNEXT) && wz::ItemEnabled(s.m_hWnd, ID_WIZNEXT));
            EXPECT_FALSE(wz::ItemVisible(s.WelcomePage().m_hWnd, IDC_1009));
            return true;
        });
        steps.push_back(TickAccept());
        steps.push_back([&](CZuvoWizard& s) {
            if (!wz::ItemEnabled(s.m_hWnd, ID_WIZNEXT)) return false;
            EXPECT_EQ(ToUtf8(wz::SheetItemText(s.m_hWnd, ID_WIZNEXT)), c.welcomeNext);
            EXPECT_TRUE(wz::ItemVisible(s.WelcomePage().m_hWnd, IDC_1009));
            EXPECT_EQ(ToUtf8(wz::SheetItemText(s.WelcomePage().m_hWnd, IDC_1009)), c.welcomeClick);
            EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, ID_WIZBACK));
            return true;
        });
        for (size_t i = 0; i + 1 < c.pages.size(); ++i) {
            const int page = c.pages[i], next = c.pages[i + 1];
            if (next == 5) break;
            steps.push_back(Press(page, PSBTN_NEXT));
            // On the page after: its Next text, then Back and forth again.
            steps.push_back([&, next](CZuvoWizard& s) {
                if (wz::ActivePage(s) != next) return false;
                if (next == 4 && !s.OfferPage().Loaded()) return false;
                seen.push_back(std::to_string(next) + ":" + ToUtf8(wz::SheetItemText(s.m_hWnd, ID_WIZNEXT)));
                EXPECT_TRUE(wz::ItemVisible(s.m_hWnd, ID_WIZBACK));
                return true;
            });
            steps.push_back(Press(next, PSBTN_BACK));
            steps.push_back(Press(page, PSBTN_NEXT));
        }
        // The installing page is not entered here: the sheet ends when Next
        // would lead there.
        steps.push_back([&](CZuvoWizard& s) {
            const int last = c.pages[c.pages.size() - 2];
            if (wz::ActivePage(s) != last || !wz::ItemEnabled(s.m_hWnd, ID_WIZNEXT)) return false;
            EXPECT_EQ(CZuvoWizard::PageNumber(
                          s.GetNextPage(reinterpret_cast<UINT_PTR>(s.GetActivePage()->m_psp.pszTemplate))),
                      5);
            s.EndDialog(IDCANCEL);
            return true;
        });
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps)), IDCANCEL);

        std::vector<std::string> expectedSeen;
        for (size_t i = 1; i + 1 < c.pages.size(); ++i)
            expectedSeen.push_back(std::to_string(c.pages[i]) + ":" + (c.pages[i] == 2 ? "Install >" : "Next >"));
        // The options page reads "Install >" in every case.
        EXPECT_EQ(seen, expectedSeen);
        // Each Next posted its hit: the way forward twice (before and after
        // Back), the options page's bits those of a full installation.
        std::vector<std::string> expectedHits;
        for (size_t i = 0; i + 2 < c.pages.size(); ++i) {
            const std::string bits = c.pages[i] == 2 ? "111" : "000";
            expectedHits.push_back(std::to_string(c.pages[i]) + ">" + std::to_string(c.pages[i + 1]) + ":" + bits);
            expectedHits.push_back(expectedHits.back());
        }
        ASSERT_TRUE(expectedHits.empty() ||
                    scenario.WaitForWebRequest("newpage=" + std::to_string(c.pages[c.pages.size() - 2])));
        for (size_t tries = 0; wz::PageHits(scenario).size() < expectedHits.size() && tries < 200; ++tries)
            scenario.WaitForWebRequest("no such request", 50);
        EXPECT_EQ(wz::PageHits(scenario), expectedHits);
        CStatisticsModule::Instance().Stop();
        return;
    }
}

TEST(WizardSheet, DestinationsStayOnTheMachinesDrivesAndOutsideTheInstallation) {
    zuvo::test::MachineRoot root;
    // The log of refusals goes to the current folder: the root's.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root.Path());
    std::filesystem::create_directories(root.Path() + "/d/Apps");
    std::filesystem::create_directories(root.Path() + "/c/Program Files/Zuvo");
    const std::u16string installed = u"C:\\Program Files\\Zuvo";
    const std::u16string longName = u"C:\\" + std::u16string(300, u'a');
    struct Case {
        std::u16string given;
        bool upgrade;          // the existing installation is known
        const char* expected;  // null: refused
    } cases[] = {
        {u"D:\\Apps", false, "D:\\Apps\\Zuvo"},
        {u" D:\\Apps\\\t", false, "D:\\Apps\\Zuvo"},
        {u"D:\\Apps\\zuvo", false, "D:\\Apps\\Zuvo"},
        {u"D:\\Missing", false, nullptr},
        {u"D:\\Apps \\x", false, nullptr},
        {u"D:\\ Apps", false, nullptr},
        {u"C:", false, "C:\\Zuvo"},
        {u"C:\\", false, "C:\\Zuvo"},
        {u"C:a", false, nullptr},
        {u"C:\\a\\\\b", false, nullptr},
        {u"C:\\a:b", false, nullptr},
        {u"C:\\a\tb", false, nullptr},
        {u"C:\\a\nb", false, nullptr},
        {u"C:\\a*", false, nullptr},
        {longName, false, nullptr},
        {u"\\\\server\\share\\x", false, nullptr},
        {u"Z:\\tmp", false, nullptr},
        {u"E:\\Apps", false, nullptr},
        {u"C:\\Program Files\\ZUVO", true, "C:\\Program Files\\Zuvo"},
        {u"C:\\Program Files\\Zuvo", true, "C:\\Program Files\\Zuvo"},
        {u"C:\\Program Files\\Zuvo\\Inner", true, nullptr},
        {u"C:\\Program Files\\Zuvo\\Inner", false, "C:\\Program Files\\Zuvo\\Inner\\Zuvo"},
    };
    std::filesystem::create_directories(root.Path() + "/c/Program Files/Zuvo/Inner");
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.given));
        std::u16string out;
        const bool accepted = CZuvoWizardWelcomePage::FinalDestination(c.given,
                                                                       c.upgrade ? installed : std::u16string(), out);
        EXPECT_EQ(accepted, c.expected != nullptr);
        if (c.expected && accepted) {
            EXPECT_EQ(ToUtf8(out), c.expected);
        }
    }
    setupwizard::CloseLog();
    std::filesystem::current_path(previous);
}

struct CancelCase {
    const char* name;
    int page;      // where Cancel is asked for
    bool byClose;  // the system menu's close rather than the button
    int hit;
};

TEST(WizardSheet, CancelAsksOnTheFirstPagesAndNoKeepsThePage) {
    const CancelCase cases[] = {
        {"the welcome page's Cancel", 1, false, 101},
        {"the options page's close", 2, true, 102},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const CancelCase& c = cases[index];
        SCOPED_TRACE(c.name);
        if (!zuvo::test::EngineScenario::InChild()) {
            setenv("ZUVO_SHEET_CASE", std::to_string(index).c_str(), 1);
        } else if (std::to_string(index) != getenv("ZUVO_SHEET_CASE")) {
            continue;
        }
        zuvo::test::EngineScenario scenario;
        if (!scenario.RunBody()) continue;
        SheetBody body(scenario);
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/h /o");
        CStatisticsModule::Instance().SetSendHits(true);
        CZuvoWizard sheet;
        sheet.SetNoOffer(true);
        auto cancel = [&c](CZuvoWizard& s) {
            if (wz::ActivePage(s) != c.page) return false;
            if (c.byClose) s.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            else s.PostMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        };
        std::u16string question;
        std::vector<wz::SheetStep> steps;
        if (c.page == 2) {
            steps.push_back(TickAccept());
            steps.push_back(Press(1, PSBTN_NEXT));
        }
        steps.push_back(cancel);
        steps.push_back([&](CZuvoWizard&) { return wz::AnswerBox(u"Zuvo Setup", IDNO, &question); });
        steps.push_back([&](CZuvoWizard& s) {
            EXPECT_EQ(wz::ActivePage(s), c.page);
            return true;
        });
        steps.push_back(cancel);
        steps.push_back([&](CZuvoWizard&) { return wz::AnswerBox(u"Zuvo Setup", IDYES); });
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps)), IDCANCEL);
        EXPECT_NE(ToUtf8(question).find("Are you sure you want to quit Zuvo installation?"), std::string::npos)
            << ToUtf8(question);
        ASSERT_TRUE(scenario.WaitForWebRequest("Page=" + std::to_string(c.hit) + "&"));
        const std::vector<std::string> hits = wz::PageHits(scenario);
        EXPECT_EQ(hits.back(), std::to_string(c.hit) + ">0:000");
        CStatisticsModule::Instance().Stop();
        return;
    }
}

}  // namespace wizard_sheet_test
