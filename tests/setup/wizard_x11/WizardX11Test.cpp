// The wizard's sheet on a real X server: the welcome page as it opens and
// the installing page held still while the package runs show on the screen
// what their dumps draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CommandLineParser.h"
#include "DumpOnScreenTest.h"
#include "EngineScenario.h"
#include "SetupLog.h"
#include "SheetSupport.h"
#include "WizardFixture.h"

namespace wizard_x11_test {

namespace wz = zuvo::test::wizard;

// The display tests' checks, without their fixture: the body runs in a
// child over the scenario's root, not over a root of the fixture's own.
struct OnScreen : zuvo::test::DumpOnScreenTest {
    using DumpOnScreenTest::ScreenShowsTheDump;
    using X11Test::PlacedXWindow;
    using X11Test::Tool;
};

// The X window of a top-level window named `name` exactly, once it is there
// (empty after a minute).
std::string WindowNamed(const std::string& name) {
    std::string id = OnScreen::Tool({"timeout", "60", "xdotool", "search", "--sync", "--name", "^" + name + "$"});
    if (const size_t end = id.find('\n'); end != std::string::npos) id.resize(end);
    return id;
}

// A key pressed on the window as a user presses it: the window raised and
// focused first.
void PressKey(const std::string& window, const std::string& key) {
    OnScreen::Tool({"xdotool", "windowactivate", "--sync", window});
    OnScreen::Tool({"xdotool", "key", "--clearmodifiers", key});
}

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

// The program's own run of its pages: the sheet is its main window on the
// display; Escape on the welcome page asks, Yes ends the program with 8
// and the welcome page's cancel hit, and no package ever ran.
TEST(WizardProgramX11, CancelConfirmedOnTheWelcomePageEndsTheProgramWithEight) {
    if (!std::getenv("ZUVO_WITH_DISPLAY")) GTEST_SKIP() << "window tests on a display run under scripts/with-display";
    wz::WizardWorld world;
    ASSERT_TRUE(world.Ok());
    ASSERT_TRUE(world.UseFakePackage());
    const std::string record = world.Work() + "/package-runs.txt";
    wz::WizardRun run;
    std::thread program([&] {
        run = world.Wizard("SetupWizard.exe", {"/o", "/h"},
                           {"ZUVO_UI_BACKEND=x11", "ZUVO_FAKE_PACKAGE_RECORD=" + record});
    });
    const std::string sheet = WindowNamed("Zuvo Installation");
    EXPECT_FALSE(sheet.empty()) << "the sheet never showed";
    if (!sheet.empty()) {
        PressKey(sheet, "Escape");
        const std::string box = WindowNamed("Zuvo Setup");
        EXPECT_FALSE(box.empty()) << "Escape asked nothing";
        if (!box.empty()) PressKey(box, "Return");
    }
    program.join();
    EXPECT_EQ(run.exitCode, 8) << run.output;
    EXPECT_TRUE(world.Scenario().WaitForWebRequest("Page=101"));
    EXPECT_FALSE(std::filesystem::exists(record)) << "a cancelled wizard ran the package";
}

}  // namespace wizard_x11_test
