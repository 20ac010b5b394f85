// The wizard's sheet on a real X server: the welcome page as it opens and
// the installing page held still while the package runs show on the screen
// what their dumps draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandLineParser.h"
#include "DumpOnScreenTest.h"
#include "EngineScenario.h"
#include "SetupLog.h"
#include "SheetSupport.h"

namespace wizard_x11_test {

namespace wz = zuvo::test::wizard;

// The display tests' checks, without their fixture: the body runs in a
// child over the scenario's root, not over a root of the fixture's own.
struct OnScreen : zuvo::test::DumpOnScreenTest {
    using DumpOnScreenTest::ScreenShowsTheDump;
    using X11Test::PlacedXWindow;
};

TEST(WizardX11, TheWelcomeAndTheInstallingPagesShowWhatTheirDumpsDraw) {
    if (!std::getenv("ZUVO_WITH_DISPLAY")) GTEST_SKIP() << "window tests on a display run under scripts/with-display";
    zuvo::test::EngineScenario scenario;
    scenario.BesideTheProgram("x11.txt", "a folder of the wizard's own");
    if (!scenario.RunBody()) return;
    const std::string work = wz::EnterWorkFolder(scenario.Root());
    const std::string release = scenario.Root() + "/release-package";
    wz::UseFakePackage("1 0 0 " + release);
    ASSERT_TRUE(wz::HoldAnimationOnItsFirstFrame(work));
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t /o");
    CZuvoWizard sheet;
    sheet.SetSkipToolbarPage(true);
    sheet.SetNoOffer(true);
    uint64_t xid = 0;
    std::vector<wz::SheetStep> steps;
    steps.push_back([&](CZuvoWizard& s) {
        if (wz::ActivePage(s) != 1) return false;
        xid = OnScreen::PlacedXWindow(s.m_hWnd);
        EXPECT_NE(xid, 0u);
        if (xid) {
            EXPECT_TRUE(OnScreen::ScreenShowsTheDump(s.m_hWnd, xid, scenario.Root() + "/welcome-x11.png"));
        }
        return true;
    });
    steps.push_back(wz::TickAccept());
    steps.push_back(wz::Press(1, PSBTN_NEXT));
    steps.push_back([&](CZuvoWizard& s) {
        if (!wz::StillInstallingPage(s, "file1.txt")) return false;
        const std::string png = scenario.Root() + "/installing-x11.png";
        if (xid && OnScreen::ScreenShowsTheDump(s.m_hWnd, xid, png)) {
            // The screen's picture (the same pixels as the dump) for the
            // README, when asked for.
            if (const char* copy = std::getenv("ZUVO_X11_INSTALLING_PNG"))
                std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing);
        } else {
            ADD_FAILURE() << "the installing page's screen differs from its dump";
        }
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
}

}  // namespace wizard_x11_test
