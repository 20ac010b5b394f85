// The wizard's sheet before the installation: the page sequence that the
// toolbar on the machine, the command line and the partner offer decide
// (pages, Next's texts, Back, the page hits), Cancel's question, and the
// destination rules of the welcome page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "CommandLineParser.h"
#include "InstallOptions.h"
#include "MachineRootFixture.h"
#include "SetupLog.h"
#include "PictureCompare.h"
#include "RunProgram.h"
#include "SheetSupport.h"
#include "WizardFixture.h"
#include "Statistics.h"
#include "ZuvoToolbarIdentity.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/web/ScriptedWebHost.h"
#include "platform/ui/web/WebBrowser.h"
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

using zuvo::test::wizard::Press;
using zuvo::test::wizard::TickAccept;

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

// The pages' pictures go with the sheet: a sheet opened on the welcome
// page, moved to the options page and closed leaves no bitmap behind (each
// sheet left the pictures of its pages' templates, and every later GDI
// object's deletion walked them all).
TEST(WizardSheet, AClosedSheetLeavesNoPictureOfItsPagesBehind) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/o");
    const size_t before = zuvo::gdi::LiveObjectCount(OBJ_BITMAP);
    {
        CZuvoWizard sheet;
        sheet.SetNoOffer(true);
        std::vector<wz::SheetStep> steps;
        steps.push_back(TickAccept());
        steps.push_back(Press(1, PSBTN_NEXT));
        steps.push_back([](CZuvoWizard& s) {
            if (wz::ActivePage(s) != 2) return false;
            s.EndDialog(IDCANCEL);
            return true;
        });
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps)), IDCANCEL);
    }
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_BITMAP), before);
}

}  // namespace wizard_sheet_test

namespace wizard_walk_test {

namespace wz = zuvo::test::wizard;
using wizard_sheet_test::Press;
using wizard_sheet_test::SheetBody;
using wizard_sheet_test::TickAccept;
using zuvo::text::ToUtf8;

void Click(HWND page, int id) {
    ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page, id)));
}

// The whole noisy run over the fake package beside the wizard: custom
// options, the offer kept, the installing page locked while the package
// runs, the disclaimer's "I Agree", the report page with its marker, and
// Finish; then the offer's address goes to the opener.
TEST(WizardWalk, ACustomInstallationWithTheOfferEndsOnTheFinishPageAndRunsTheOffer) {
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("walk.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    // The fake package as "Setup.exe", signed as the real one is.
    const std::string folder = wz::ProgramFolder();
    for (const char* name : {"Setup", "Setup.sig"}) std::filesystem::remove(folder + name);
    std::filesystem::copy_file(ZUVO_FAKE_PACKAGE, folder + "Setup");
    std::filesystem::copy_file(std::string(ZUVO_FAKE_PACKAGE) + ".sig", folder + "Setup.sig");
    setenv("ZUVO_FAKE_PACKAGE", "3 0 0", 1);
    setenv("ZUVO_FAKE_PACKAGE_UTILS", ZUVO_BUILD_BIN "/libUtils.so", 1);
    // The toolbar's installer and extension as the build's package carries
    // them, placed by the fake package; the installer finds the package's
    // libraries where they were unpacked.
    const std::string unpacked = scenario.Root() + "/package";
    ASSERT_EQ(zuvo::test::RunProgram({"/usr/bin/dpkg-deb", "-x", ZUVO_BUILD_BIN "/Zuvo.deb", unpacked}).exitCode, 0);
    const std::string shipped = unpacked + "/opt/zuvo/";
    setenv("ZUVO_FAKE_PACKAGE_FILES",
           (shipped + "ZuvoToolBarInstaller:" + shipped + "ZuvoToolBarInstaller.xpi").c_str(), 1);
    setenv("LD_LIBRARY_PATH", shipped.c_str(), 1);
    const std::string toolbarArgs = scenario.Root() + "/toolbar-args.txt";
    setenv("ZUVO_TOOLBAR_ARGS", toolbarArgs.c_str(), 1);
    const std::string opened = scenario.Root() + "/opened.txt";
    const std::string opener = scenario.Root() + "/opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("ZUVO_URL_OPENER", opener.c_str(), 1);
    body.Offer(scenario, wizard_sheet_test::kGoodOffer);
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/h");
    CStatisticsModule::Instance().SetSendHits(true);
    body.host.AddPage(ToUtf8(BuildReportUrl().GetString()), "ZuvoMsg=zuvoPage");

    CZuvoWizard sheet;
    sheet.SetNoOffer(false);
    std::vector<wz::SheetStep> steps;
    steps.push_back(TickAccept());
    steps.push_back(Press(1, PSBTN_NEXT));
    steps.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 2) return false;
        HWND page = s.OptionsPage().m_hWnd;
        ::CheckDlgButton(page, IDC_1011, BST_UNCHECKED);
        ::CheckDlgButton(page, IDC_1012, BST_CHECKED);
        Click(page, IDC_1012);
        EXPECT_TRUE(wz::ItemEnabled(page, IDC_1018));
        ::CheckDlgButton(page, IDC_1015, BST_UNCHECKED);
        return true;
    });
    steps.push_back(Press(2, PSBTN_NEXT));
    steps.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 4 || !s.OfferPage().Loaded()) return false;
        HWND page = s.OfferPage().m_hWnd;
        EXPECT_TRUE(wz::ItemEnabled(page, IDC_1027));
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_1027), BST_CHECKED);
        EXPECT_EQ(ToUtf8(wz::SheetItemText(page, IDC_1027)), "Install Partner Tool");
        EXPECT_FALSE(wz::ItemEnabled(s.m_hWnd, IDCANCEL));
        return true;
    });
    steps.push_back(Press(4, PSBTN_NEXT));
    bool closedWhileInstalling = false;
    steps.push_back([&](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 5 || !s.InstallingPage().Installing()) return false;
        // Locked: no Cancel, Back or Next; Finish there but disabled (a
        // close here ends the sheet after the run: the walk of
        // TheLastPagesEndWhenTheReportHostNeverAnswersAndOnCancelOrClose).
        for (int id : {IDCANCEL, ID_WIZBACK, ID_WIZNEXT}) EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, id)) << id;
        EXPECT_TRUE(wz::ItemVisible(s.m_hWnd, ID_WIZFINISH));
        EXPECT_FALSE(wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH));
        closedWhileInstalling = true;
        return true;
    });
    steps.push_back([](CZuvoWizard& s) {
        if (!s.InstallingPage().DisclaimerShown()) return false;
        HWND page = s.InstallingPage().m_hWnd;
        EXPECT_EQ(::FindWindowW(nullptr, u"Zuvo Setup"), nullptr);  // no question was asked
        EXPECT_TRUE(wz::ItemVisible(page, IDC_1032));
        EXPECT_NE(ToUtf8(wz::SheetItemText(page, IDC_1033)).find("Zuvo will automatically connect you"),
                  std::string::npos);
        EXPECT_FALSE(wz::ItemVisible(page, IDC_1030));
        EXPECT_FALSE(s.InstallingPage().Animation().IsPlaying());
        EXPECT_TRUE(wz::ItemVisible(s.m_hWnd, CZuvoWizard::kAgreeId));
        s.PostMessage(WM_COMMAND, CZuvoWizard::kAgreeId, 0);
        return true;
    });
    steps.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 15 || !wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH)) return false;
        EXPECT_FALSE(s.FinishPage().LocalPageShown());
        EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, CZuvoWizard::kAgreeId));
        s.PressButton(PSBTN_FINISH);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(60)), ID_WIZFINISH);
    EXPECT_TRUE(closedWhileInstalling);
    const CInstallOptions& options = CInstallOptions::Instance();
    EXPECT_TRUE(options.Toolbar());
    EXPECT_TRUE(options.DefaultSearch());
    EXPECT_FALSE(options.HomePage());
    EXPECT_TRUE(options.OfferChosen());
    EXPECT_FALSE(options.InstallationFailed());
    EXPECT_EQ(zuvo::test::wizard::AppValue(true, u"ConfirmationNotRequired"), "1");
    // The run after the wizard: the offer's address to the opener.
    CInstall install;
    install.InstallOffer();
    // The opener's line is read once whole (the shell makes the file
    // before it writes it).
    auto readOpened = [&opened] {
        std::ifstream in(opened);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string openedText = readOpened();
    for (int i = 0; i < 400 && openedText.find('\n') == std::string::npos; ++i) {
        scenario.WaitForWebRequest("none", 25);
        openedText = readOpened();
    }
    EXPECT_EQ(openedText, "http://partner.example/get\n");

    ASSERT_TRUE(scenario.WaitForWebRequest("Page=15&"));
    const std::vector<std::string> hits = wz::PageHits(scenario);
    const std::vector<std::string> expected = {"1>2:000", "2>4:110", "4>5:100", "12>0:000", "15>0:000"};
    EXPECT_EQ(hits, expected);
    setupwizard::CloseLog();
    const std::vector<std::string> log = zuvo::test::wizard::LogLines(wz::EnterWorkFolder(scenario.Root()) +
                                                                      "/SetupWizard.txt");
    EXPECT_TRUE(zuvo::test::wizard::LogHas(log, "InstallZuvoToolbarForInternetExplorer started"));
    EXPECT_TRUE(zuvo::test::wizard::LogHas(log, "CInstall::LaunchZuvo()"));
    // The toolbar step ran the package's installer from the destination
    // (a path with a blank) with the options' switches, and it wrote its key.
    std::ifstream argsIn(toolbarArgs);
    const std::string argsText((std::istreambuf_iterator<char>(argsIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argsText, "/S\n-silent\n-StartPage=FALSE\n-DefaultSearch=TRUE\n");
    EXPECT_FALSE(zuvo::test::wizard::LogHas(log, "StartProcessAndWait"));

    // A second installation finds the toolbar: Next leads from the welcome
    // page past the options to the offer.
    CZuvoWizard again;
    again.SetNoOffer(false);
    std::vector<wz::SheetStep> second;
    second.push_back(TickAccept());
    second.push_back(Press(1, PSBTN_NEXT));
    second.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) == 1) return false;
        EXPECT_EQ(wz::ActivePage(s), 4);
        s.EndDialog(IDCANCEL);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(again, std::move(second)), IDCANCEL);
    CStatisticsModule::Instance().Stop();
}

// The express run's ends as one table: the disclaimer's other answer or
// none at all, a report page without its marker or failing, "Launch Zuvo
// now" unticked, and an upgrade of an installation elsewhere. The fake
// package places a stand-in desktop program that records where it started.
struct FinishCase {
    const char* name;
    bool confirmed;        // "ConfirmationNotRequired" is 1 before the run
    int answer;            // the disclaimer's button pressed; 0: no disclaimer
    bool marker;           // the report page sets the maker's cookie
    unsigned reportError;  // the report page fails with this status
    bool launch;           // "Launch Zuvo now" left ticked
    bool upgrade;          // an installation in D:\Apps\Zuvo is known
    const char* confirmation;
    std::vector<std::string> hits;
};

TEST(WizardWalk, TheDisclaimerTheFinishPageAndTheLaunchFollowTheMachineAndTheUser) {
    const FinishCase cases[] = {
        {"I Don't Agree",
         false,
         CZuvoWizard::kDisagreeId,
         true,
         0,
         true,
         false,
         "0",
         {"1>5:000", "13>0:000", "15>0:000"}},
        {"already confirmed: no disclaimer", true, 0, true, 0, true, false, "1", {"1>5:000", "15>0:000"}},
        {"a report page without its marker",
         false,
         CZuvoWizard::kAgreeId,
         false,
         0,
         true,
         false,
         "1",
         {"1>5:000", "12>0:000", "15>0:000"}},
        {"a report page that fails",
         false,
         CZuvoWizard::kAgreeId,
         true,
         500,
         true,
         false,
         "1",
         {"1>5:000", "12>0:000", "15>0:000"}},
        {"Launch Zuvo now unticked",
         false,
         CZuvoWizard::kAgreeId,
         true,
         0,
         false,
         false,
         "1",
         {"1>5:000", "12>0:000", "15>0:000"}},
        {"an upgrade", false, CZuvoWizard::kAgreeId, true, 0, true, true, "1", {"1>5:000", "12>0:000", "15>0:000"}},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const FinishCase& c = cases[index];
        SCOPED_TRACE(c.name);
        if (!zuvo::test::EngineScenario::InChild()) {
            setenv("ZUVO_SHEET_CASE", std::to_string(index).c_str(), 1);
        } else if (std::to_string(index) != getenv("ZUVO_SHEET_CASE")) {
            continue;
        }
        zuvo::test::EngineScenario scenario;
        scenario.BesideTheProgram("finish.txt", "a folder of the wizard's own");
        if (!scenario.RunBody()) continue;
        SheetBody body(scenario);
        const std::string folder = wz::ProgramFolder();
        for (const char* name : {"Setup", "Setup.sig"}) std::filesystem::remove(folder + name);
        std::filesystem::copy_file(ZUVO_FAKE_PACKAGE, folder + "Setup");
        std::filesystem::copy_file(std::string(ZUVO_FAKE_PACKAGE) + ".sig", folder + "Setup.sig");
        setenv("ZUVO_FAKE_PACKAGE", "2 0 0", 1);
        setenv("ZUVO_FAKE_PACKAGE_UTILS", ZUVO_BUILD_BIN "/libUtils.so", 1);
        const std::string launched = scenario.Root() + "/launched.txt";
        const std::string desktop = scenario.Root() + "/standin/zuvo";
        std::filesystem::create_directories(scenario.Root() + "/standin");
        std::ofstream(desktop) << "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" << launched << "'\n";
        std::filesystem::permissions(desktop, std::filesystem::perms::owner_all);
        setenv("ZUVO_FAKE_PACKAGE_FILES", desktop.c_str(), 1);
        if (c.confirmed) {
            ASSERT_TRUE(wz::SetAppDword(true, u"ConfirmationNotRequired", 1));
        }
        std::string destination = "C:\\Program Files\\Zuvo";
        std::string hostDestination = scenario.Root() + "/c/Program Files/Zuvo/";
        if (c.upgrade) {
            destination = "D:\\Apps\\Zuvo";
            hostDestination = scenario.Root() + "/d/Apps/Zuvo/";
            std::filesystem::create_directories(hostDestination);
            HKEY key = nullptr;
            ASSERT_EQ(
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo", 0,
                                nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
            const std::u16string icon = u"D:\\Apps\\Zuvo\\Zuvo.exe";
            RegSetValueExW(key, u"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon.c_str()),
                           static_cast<DWORD>((icon.size() + 1) * sizeof(char16_t)));
            RegCloseKey(key);
        }
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/h /t /o");
        CStatisticsModule::Instance().SetSendHits(true);
        body.host.AddPage(ToUtf8(BuildReportUrl().GetString()), c.marker ? "ZuvoMsg=zuvoPage" : "", c.reportError);

        CZuvoWizard sheet;
        sheet.SetSkipToolbarPage(true);
        sheet.SetNoOffer(true);
        std::vector<wz::SheetStep> steps;
        steps.push_back([&](CZuvoWizard& s) {
            if (wz::ActivePage(s) != 1) return false;
            EXPECT_EQ(ToUtf8(wz::SheetItemText(s.WelcomePage().m_hWnd, IDC_1004)), destination);
            return true;
        });
        steps.push_back(TickAccept());
        steps.push_back(Press(1, PSBTN_NEXT));
        if (c.answer) {
            steps.push_back([&](CZuvoWizard& s) {
                if (!s.InstallingPage().DisclaimerShown()) return false;
                EXPECT_TRUE(wz::ItemVisible(s.m_hWnd, CZuvoWizard::kAgreeId));
                EXPECT_TRUE(wz::ItemVisible(s.m_hWnd, CZuvoWizard::kDisagreeId));
                s.PostMessage(WM_COMMAND, c.answer, 0);
                return true;
            });
        }
        steps.push_back([&](CZuvoWizard& s) {
            if (!c.answer) {
                EXPECT_FALSE(s.InstallingPage().DisclaimerShown());
            }
            if (wz::ActivePage(s) != 15 || !wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH)) return false;
            for (int id : {CZuvoWizard::kAgreeId, CZuvoWizard::kDisagreeId})
                EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, id)) << id;
            EXPECT_EQ(s.FinishPage().LocalPageShown(), !c.marker || c.reportError != 0);
            HWND page = s.FinishPage().m_hWnd;
            EXPECT_EQ(::IsDlgButtonChecked(page, IDC_1025), BST_CHECKED);
            if (!c.launch) {
                ::CheckDlgButton(page, IDC_1025, BST_UNCHECKED);
                Click(page, IDC_1025);
            }
            s.PressButton(PSBTN_FINISH);
            return true;
        });
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(60)), ID_WIZFINISH);
        EXPECT_EQ(wz::AppValue(true, u"ConfirmationNotRequired"), c.confirmation);
        EXPECT_EQ(wz::AppValue(true, u"ZuvoUpgrade"), c.upgrade ? "1" : "0");
        EXPECT_EQ(wz::AppValue(false, u"ZuvoUpgrade"), c.upgrade ? "1" : "0");
        EXPECT_TRUE(std::filesystem::exists(hostDestination + "file2.txt"));

        ASSERT_TRUE(scenario.WaitForWebRequest("Page=15&"));
        EXPECT_EQ(wz::PageHits(scenario), c.hits);
        EXPECT_TRUE(scenario.WaitForWebRequest(std::string("Page=1&u=") + (c.upgrade ? "1" : "0") + "&"));
        // The desktop program was started from the destination, or not at
        // all: Finish starts it before it posts its hit. Its line is read
        // once whole (the shell makes the file before it writes it).
        auto readLaunched = [&launched] {
            std::ifstream in(launched);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        std::string started = readLaunched();
        for (int i = 0; c.launch && i < 400 && started.find('\n') == std::string::npos; ++i) {
            scenario.WaitForWebRequest("none", 25);
            started = readLaunched();
        }
        EXPECT_EQ(started, c.launch ? hostDestination + "zuvo\n" : "");
        CStatisticsModule::Instance().Stop();
        setupwizard::CloseLog();
        return;
    }
}

// The pages after the package run end too: a report page whose host never
// answers gives way to the local page once the wait of the wizard's
// fetches has run out, and Finish works; Cancel and the close box end the
// sheet on the finish page at once, on the installing page once the run is
// over (a run is never left half way), and while the disclaimer waits.
struct EndingCase {
    const char* name;
    enum Kind { kFinishAfterTheWait, kCloseOnFinish, kCancelOnFinish, kCloseWhileInstalling, kCloseOnDisclaimer } kind;
    INT_PTR result;
};

TEST(WizardWalk, TheLastPagesEndWhenTheReportHostNeverAnswersAndOnCancelOrClose) {
    const EndingCase cases[] = {
        {"Finish once the report page's wait ran out", EndingCase::kFinishAfterTheWait, ID_WIZFINISH},
        {"the close box on the finish page", EndingCase::kCloseOnFinish, IDCANCEL},
        {"Cancel (Escape) on the finish page", EndingCase::kCancelOnFinish, IDCANCEL},
        {"the close box while the package runs", EndingCase::kCloseWhileInstalling, IDCANCEL},
        {"the close box while the disclaimer waits", EndingCase::kCloseOnDisclaimer, IDCANCEL},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const EndingCase& c = cases[index];
        SCOPED_TRACE(c.name);
        if (!zuvo::test::EngineScenario::InChild()) {
            setenv("ZUVO_SHEET_CASE", std::to_string(index).c_str(), 1);
        } else if (std::to_string(index) != getenv("ZUVO_SHEET_CASE")) {
            continue;
        }
        zuvo::test::EngineScenario scenario;
        scenario.BesideTheProgram("ending.txt", "a folder of the wizard's own");
        if (!scenario.RunBody()) continue;
        SheetBody body(scenario);
        const std::string folder = wz::ProgramFolder();
        for (const char* name : {"Setup", "Setup.sig"}) std::filesystem::remove(folder + name);
        std::filesystem::copy_file(ZUVO_FAKE_PACKAGE, folder + "Setup");
        std::filesystem::copy_file(std::string(ZUVO_FAKE_PACKAGE) + ".sig", folder + "Setup.sig");
        const std::string gate = scenario.Root() + "/package-may-end";
        setenv("ZUVO_FAKE_PACKAGE", c.kind == EndingCase::kCloseWhileInstalling ? ("2 0 0 " + gate).c_str() : "2 0 0",
               1);
        setenv("ZUVO_FAKE_PACKAGE_UTILS", ZUVO_BUILD_BIN "/libUtils.so", 1);
        if (c.kind != EndingCase::kCloseOnDisclaimer) {
            ASSERT_TRUE(wz::SetAppDword(true, u"ConfirmationNotRequired", 1));
        }
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/h /t /o");
        body.host.AddPageThatNeverAnswers(ToUtf8(BuildReportUrl().GetString()));
        // Only the case that waits for it sees the wait run out.
        CZuvoWizardFinishPage::SetReportWaitMs(c.kind == EndingCase::kFinishAfterTheWait ? 500 : 600000);

        CZuvoWizard sheet;
        sheet.SetSkipToolbarPage(true);
        sheet.SetNoOffer(true);
        std::vector<wz::SheetStep> steps;
        steps.push_back(TickAccept());
        steps.push_back(Press(1, PSBTN_NEXT));
        switch (c.kind) {
        case EndingCase::kFinishAfterTheWait:
            steps.push_back([](CZuvoWizard& s) {
                if (wz::ActivePage(s) != 15 || !wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH)) return false;
                EXPECT_TRUE(s.FinishPage().ReportTimedOut());
                EXPECT_TRUE(s.FinishPage().LocalPageShown());
                s.PressButton(PSBTN_FINISH);
                return true;
            });
            break;
        case EndingCase::kCloseOnFinish:
        case EndingCase::kCancelOnFinish:
            steps.push_back([&c](CZuvoWizard& s) {
                if (wz::ActivePage(s) != 15) return false;
                // The report page still loads: Finish waits for it.
                EXPECT_FALSE(wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH));
                if (c.kind == EndingCase::kCloseOnFinish) s.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
                else s.PostMessage(WM_COMMAND, IDCANCEL, 0);
                return true;
            });
            break;
        case EndingCase::kCloseWhileInstalling:
            steps.push_back([](CZuvoWizard& s) {
                if (wz::ActivePage(s) != 5 || !s.InstallingPage().Installing()) return false;
                s.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            });
            steps.push_back([&gate](CZuvoWizard& s) {
                if (!s.InstallingPage().CloseRequested()) return false;
                // Still there while the package runs; it may end now.
                EXPECT_EQ(wz::ActivePage(s), 5);
                std::ofstream(gate) << "end";
                return true;
            });
            break;
        case EndingCase::kCloseOnDisclaimer:
            steps.push_back([](CZuvoWizard& s) {
                if (!s.InstallingPage().DisclaimerShown()) return false;
                s.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            });
            break;
        }
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(60)), c.result);
        // The package ran whole in every case.
        EXPECT_TRUE(std::filesystem::exists(scenario.Root() + "/c/Program Files/Zuvo/file2.txt"));
        if (c.kind == EndingCase::kCloseOnDisclaimer) {
            EXPECT_NE(wz::AppValue(true, u"ConfirmationNotRequired"), "1");
        }
        CZuvoWizardFinishPage::SetReportWaitMs(16000);
        setupwizard::CloseLog();
        return;
    }
}

}  // namespace wizard_walk_test

namespace wizard_picture_test {

namespace wz = zuvo::test::wizard;
using wizard_sheet_test::SheetBody;

// The welcome page as it opens: the pictures, the version line, the
// default destination and the four buttons laid out along the bottom.
TEST(WizardPictures, TheWelcomePageAsItOpens) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/o");
    CZuvoWizard sheet;
    sheet.SetNoOffer(true);
    const std::string out = scenario.Root() + "/welcome-page.dump.png";
    std::vector<wz::SheetStep> steps;
    steps.push_back([&](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 1) return false;
        EXPECT_TRUE(DumpWindowToPng(s.m_hWnd, zuvo::text::FromUtf8(out).c_str()));
        s.EndDialog(IDCANCEL);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps)), IDCANCEL);
    zuvo::test::TestPicture picture;
    ASSERT_TRUE(zuvo::test::ReadTestPicture(out, picture));
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_SETUP_PICTURES) + "/welcome-page.png",
                                                  ZUVO_SETUP_PICTURES_OUTPUT));
}

// A step that dumps the sheet once `settled` holds, in the step after the
// one that saw it, so that what the change posted has been drawn.
wz::SheetStep DumpWhen(const std::string& folder, const std::string& name, std::function<bool(CZuvoWizard&)> settled,
                       std::vector<std::string>& taken) {
    auto seen = std::make_shared<bool>(false);
    return [=, &taken](CZuvoWizard& s) {
        if (!settled(s)) {
            *seen = false;
            return false;
        }
        if (!*seen) {
            *seen = true;
            return false;
        }
        zuvo::ui::headless::DispatchPending();
        EXPECT_TRUE(DumpWindowToPng(s.m_hWnd, zuvo::text::FromUtf8(folder + "/" + name + ".dump.png").c_str()));
        taken.push_back(name);
        return true;
    };
}

void ExpectPictures(const std::string& folder, const std::vector<std::string>& taken,
                    const std::vector<std::string>& expected) {
    EXPECT_EQ(taken, expected);
    for (const std::string& name : taken) {
        SCOPED_TRACE(name);
        zuvo::test::TestPicture picture;
        ASSERT_TRUE(zuvo::test::ReadTestPicture(folder + "/" + name + ".dump.png", picture));
        EXPECT_TRUE(zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_SETUP_PICTURES) + "/" + name + ".png",
                                                      ZUVO_SETUP_PICTURES_OUTPUT));
    }
}

// The browser control of a page, and whether it shows `url` drawn as the
// real web host drew it once the page had loaded.
bool ShowsDrawnPage(CPropertyPage& page, const std::u16string& url) {
    return zuvo::web::ShownDocumentOf(::GetDlgItem(page.m_hWnd, IDC_1029)) == zuvo::text::ToUtf8(url);
}

// The custom run's pages after the welcome page: the options, the offer as
// the real web host draws it once loaded, the disclaimer once the package
// has run, and the finish page once its report page is drawn.
TEST(WizardPictures, TheOtherPagesAndTheDisclaimerOnceSettled) {
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("pictures.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    wz::EnterWorkFolder(scenario.Root());
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    wz::UseFakePackage("2 0 0");
    std::ofstream(scenario.WebFilesFolder() + "/offer.html") << wz::kOfferPage;
    std::ofstream(scenario.WebFilesFolder() + "/ctlClient") << wz::kReportPage;
    const std::u16string offerUrl = WebHostBase() + u"/offer.html";
    ASSERT_TRUE(wz::SetUserString(wizard_sheet_test::kAppKey, u"Debug Offer URL", offerUrl));
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"");
    const std::u16string reportUrl = BuildReportUrl().GetString();
    // The picture is of the report page as the web host draws it: its wait
    // (16 s) must not run out first, however loaded the machine; the wait's
    // end is TheLastPagesEndWhenTheReportHostNeverAnswers...'s.
    CZuvoWizardFinishPage::SetReportWaitMs(600000);
    CZuvoWizard sheet;
    sheet.SetNoOffer(false);
    const std::string out = scenario.Root();
    std::vector<std::string> taken;
    std::vector<wz::SheetStep> steps;
    steps.push_back(wizard_sheet_test::TickAccept());
    steps.push_back(wizard_sheet_test::Press(1, PSBTN_NEXT));
    steps.push_back(DumpWhen(
        out, "options-page",
        [](CZuvoWizard& s) { return wz::ActivePage(s) == 2 && wz::ItemEnabled(s.m_hWnd, ID_WIZNEXT); }, taken));
    steps.push_back(wizard_sheet_test::Press(2, PSBTN_NEXT));
    steps.push_back(DumpWhen(
        out, "offer-page",
        [&](CZuvoWizard& s) {
            return wz::ActivePage(s) == 4 && s.OfferPage().Loaded() && wz::ItemEnabled(s.m_hWnd, ID_WIZNEXT) &&
                   ShowsDrawnPage(s.OfferPage(), offerUrl);
        },
        taken));
    steps.push_back(wizard_sheet_test::Press(4, PSBTN_NEXT));
    steps.push_back(DumpWhen(
        out, "disclaimer", [](CZuvoWizard& s) { return s.InstallingPage().DisclaimerShown(); }, taken));
    steps.push_back([](CZuvoWizard& s) {
        s.PostMessage(WM_COMMAND, CZuvoWizard::kAgreeId, 0);
        return true;
    });
    steps.push_back(DumpWhen(
        out, "finish-page",
        [&](CZuvoWizard& s) {
            return wz::ActivePage(s) == 15 && wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH) &&
                   ShowsDrawnPage(s.FinishPage(), reportUrl);
        },
        taken));
    steps.push_back([](CZuvoWizard& s) {
        s.EndDialog(IDCANCEL);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(120)), IDCANCEL);
    CZuvoWizardFinishPage::SetReportWaitMs(16000);
    setupwizard::CloseLog();
    ExpectPictures(out, taken, {"options-page", "offer-page", "disclaimer", "finish-page"});
}

// The installing page when the package failed: the failure texts and
// Finish alone, in its corner.
TEST(WizardPictures, TheFailureOnceSettled) {
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("failure-picture.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    wz::UseFakePackage("2 0 3");
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t /o");
    CZuvoWizard sheet;
    sheet.SetSkipToolbarPage(true);
    sheet.SetNoOffer(true);
    const std::string out = scenario.Root();
    std::vector<std::string> taken;
    std::vector<wz::SheetStep> steps;
    steps.push_back(wizard_sheet_test::TickAccept());
    steps.push_back(wizard_sheet_test::Press(1, PSBTN_NEXT));
    steps.push_back(DumpWhen(
        out, "failure",
        [](CZuvoWizard& s) {
            return wz::ActivePage(s) == 5 && s.InstallingPage().Failed() && wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH);
        },
        taken));
    steps.push_back([](CZuvoWizard& s) {
        s.PressButton(PSBTN_FINISH);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(90)), ID_WIZFINISH);
    setupwizard::CloseLog();
    ExpectPictures(out, taken, {"failure"});
}

// The installing page while the package runs, held still: the status of
// the package's last file so far, the animation stopped on its first frame,
// the marquee stopped, and Finish alone, disabled, in its corner.
TEST(WizardPictures, TheInstallingPageWhileThePackageRuns) {
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("installing-picture.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    const std::string release = scenario.Root() + "/release-package";
    wz::UseFakePackage("1 0 0 " + release);
    ASSERT_TRUE(wz::HoldAnimationOnItsFirstFrame(std::filesystem::current_path().string()));
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t /o");
    CZuvoWizard sheet;
    sheet.SetSkipToolbarPage(true);
    sheet.SetNoOffer(true);
    const std::string out = scenario.Root();
    std::vector<std::string> taken;
    std::vector<wz::SheetStep> steps;
    steps.push_back(wizard_sheet_test::TickAccept());
    steps.push_back(wizard_sheet_test::Press(1, PSBTN_NEXT));
    steps.push_back(DumpWhen(
        out, "installing-page", [](CZuvoWizard& s) { return wz::StillInstallingPage(s, "file1.txt"); }, taken));
    steps.push_back([&](CZuvoWizard&) {
        std::ofstream(release) << "go\n";
        return true;
    });
    steps.push_back([](CZuvoWizard& s) {
        if (s.InstallingPage().Installing()) return false;
        s.EndDialog(IDCANCEL);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(90)), IDCANCEL);
    setupwizard::CloseLog();
    ExpectPictures(out, taken, {"installing-page"});
}

}  // namespace wizard_picture_test

namespace wizard_failure_test {

namespace wz = zuvo::test::wizard;
using wizard_sheet_test::Press;
using wizard_sheet_test::SheetBody;
using wizard_sheet_test::TickAccept;
using zuvo::text::ToUtf8;

RECT ScreenRectOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

// A package that fails: the failure texts, Finish alone ends the sheet,
// the installation is marked failed (no offer runs after it); and the
// buttons as the sheet lays them out: along its bottom, Finish in the
// corner nearer to it during the run.
TEST(WizardFailures, AFailedPackageShowsTheFailureAndFinishEndsTheSheet) {
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("failure.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    SheetBody body(scenario);
    const std::string folder = wz::ProgramFolder();
    for (const char* name : {"Setup", "Setup.sig"}) std::filesystem::remove(folder + name);
    std::filesystem::copy_file(ZUVO_FAKE_PACKAGE, folder + "Setup");
    std::filesystem::copy_file(std::string(ZUVO_FAKE_PACKAGE) + ".sig", folder + "Setup.sig");
    setenv("ZUVO_FAKE_PACKAGE", "2 0 3", 1);
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t /o");
    CZuvoWizard sheet;
    sheet.SetSkipToolbarPage(true);
    sheet.SetNoOffer(true);
    std::vector<wz::SheetStep> steps;
    steps.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 1) return false;
        const RECT sheetRect = ScreenRectOf(s.m_hWnd);
        EXPECT_FALSE(wz::ItemVisible(s.m_hWnd, ID_WIZDIVIDER));
        for (int id : {IDCANCEL, ID_WIZNEXT, ID_WIZBACK, ID_WIZFINISH}) {
            const RECT r = ScreenRectOf(::GetDlgItem(s.m_hWnd, id));
            EXPECT_EQ(r.bottom, sheetRect.bottom - 10) << id;
        }
        EXPECT_EQ(ToUtf8(wz::SheetItemText(s.m_hWnd, ID_WIZBACK)), "< Back");
        return true;
    });
    steps.push_back(TickAccept());
    steps.push_back(Press(1, PSBTN_NEXT));
    steps.push_back([](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 5 || !s.InstallingPage().Failed()) return false;
        HWND page = s.InstallingPage().m_hWnd;
        EXPECT_EQ(ToUtf8(wz::SheetItemText(page, IDC_1026)), "Zuvo has not been installed");
        EXPECT_NE(ToUtf8(wz::SheetItemText(page, IDC_1023)).find("please contact support@zuvo.example"),
                  std::string::npos);
        EXPECT_TRUE(wz::ItemVisible(page, IDC_1031));
        EXPECT_FALSE(wz::ItemVisible(page, IDC_1022));
        // Finish in the sheet's corner nearer to it, 10 pixels in.
        const RECT sheetRect = ScreenRectOf(s.m_hWnd);
        const RECT finish = ScreenRectOf(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
        EXPECT_EQ(finish.bottom, sheetRect.bottom - 10);
        EXPECT_EQ(finish.right, sheetRect.right - 10);
        EXPECT_TRUE(wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH));
        return true;
    });
    steps.push_back([](CZuvoWizard& s) {
        s.PressButton(PSBTN_FINISH);
        return true;
    });
    EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(90)), ID_WIZFINISH);
    EXPECT_TRUE(CInstallOptions::Instance().InstallationFailed());
    EXPECT_EQ(setupwizard::GetResultCode(), 6);
    setupwizard::CloseLog();
}

}  // namespace wizard_failure_test
