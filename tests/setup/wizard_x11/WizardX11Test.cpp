// The wizard's sheet on a real X server: the welcome page as it opens and
// the installing page held still while the package runs show on the screen
// what their dumps draw; the program itself walked by a user's keys and
// clicks.
#include <gtest/gtest.h>

#include <cairo.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "CommandLineParser.h"
#include "DumpOnScreenTest.h"
#include "EngineScenario.h"
#include "SetupLog.h"
#include "SheetSupport.h"
#include "Statistics.h"
#include "WizardFixture.h"
#include "X11TestClient.h"
#include "platform/ui/CommonControls.h"
#include "zuvo/resources/SetupIds.h"

namespace wizard_x11_test {

namespace wz = zuvo::test::wizard;

// The display tests' checks, without their fixture: the body runs in a
// child over the scenario's root, not over a root of the fixture's own.
struct OnScreen : zuvo::test::DumpOnScreenTest {
    using DumpOnScreenTest::ScreenShowsTheDump;
    using X11Test::Hex;
    using X11Test::MappedXWindow;
    using X11Test::PlacedXWindow;
    using X11Test::Tool;
};

// The X window of a top-level window named `name` exactly, once it is there
// (empty after a minute).
std::string WindowNamed(const std::string& name) {
    std::string id = OnScreen::Tool(
        {"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"});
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

// The finish page's web area on the display shows its page, served or
// local, though the page was made, and its page loaded, before the sheet
// showed it: the report page the web fixture serves, and the local page
// once the report page fails (both of known colours).
TEST(WizardX11, TheFinishPageShowsTheReportPageItWasServedOrItsLocalPage) {
    if (!std::getenv("ZUVO_WITH_DISPLAY")) GTEST_SKIP() << "window tests on a display run under scripts/with-display";
    struct Case {
        const char* name;
        bool served;
        uint32_t colour;
    } const cases[] = {{"served", true, 0x1d5e8a}, {"local", false, 0x4b2d7f}};
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        if (!zuvo::test::EngineScenario::InChild()) {
            setenv("ZUVO_FINISH_CASE", std::to_string(index).c_str(), 1);
        } else if (std::to_string(index) != getenv("ZUVO_FINISH_CASE")) {
            continue;
        }
        zuvo::test::EngineScenario scenario;
        // The local page, of a colour of its own, beside the wizard.
        scenario.BesideTheProgram("FinishPage.html",
                                  "<!DOCTYPE html><html><body style=\"margin:0;background:#4b2d7f\"></body></html>");
        if (!scenario.RunBody()) continue;
        wz::EnterWorkFolder(scenario.Root());
        wz::UseFakePackage("2 0 0");
        // The report page, with the maker's marker; without it the report
        // host answers 404.
        if (c.served)
            std::ofstream(scenario.WebFilesFolder() + "/ctlClient")
                << "<!DOCTYPE html><html><head><script>document.cookie = \"ZuvoMsg=zuvoPage\";</script></head>"
                   "<body style=\"margin:0;background:#1d5e8a\"></body></html>";
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t /o");
        CZuvoWizardFinishPage::SetReportWaitMs(600000);
        CZuvoWizard sheet;
        sheet.SetSkipToolbarPage(true);
        sheet.SetNoOffer(true);
        uint32_t middle = 0;
        uint64_t xid = 0;
        bool seen = false;
        std::vector<wz::SheetStep> steps;
        steps.push_back(wz::TickAccept());
        steps.push_back(wz::Press(1, PSBTN_NEXT));
        steps.push_back([](CZuvoWizard& s) {
            if (!s.InstallingPage().DisclaimerShown()) return false;
            s.PostMessage(WM_COMMAND, CZuvoWizard::kAgreeId, 0);
            return true;
        });
        steps.push_back([&](CZuvoWizard& s) {
            if (wz::ActivePage(s) != 15 || !wz::ItemEnabled(s.m_hWnd, ID_WIZFINISH)) return false;
            if (!xid) xid = OnScreen::MappedXWindow(s.m_hWnd);
            if (!xid) return false;
            // The middle of the web area, in the sheet's X window.
            CRect sheetRect, area;
            ::GetWindowRect(s.m_hWnd, &sheetRect);
            ::GetWindowRect(::GetDlgItem(s.FinishPage().m_hWnd, IDC_1029), &area);
            const int x = area.CenterPoint().x - sheetRect.left, y = area.CenterPoint().y - sheetRect.top;
            int width = 0, height = 0;
            const std::vector<uint32_t> shown = zuvo::test::x11client::Grab(xid, &width, &height);
            if (x < 0 || y < 0 || x >= width || y >= height) return false;
            middle = shown[static_cast<size_t>(y * width + x)];
            if (middle != c.colour) return false;
            seen = true;
            // The screen's picture of the sheet, when asked for.
            if (const char* folder = std::getenv("ZUVO_X11_FINISH_PNG_DIR")) {
                std::vector<uint32_t> pixels = shown;
                cairo_surface_t* picture = cairo_image_surface_create_for_data(
                    reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
                cairo_surface_write_to_png(picture, (std::string(folder) + "/finish-" + c.name + ".png").c_str());
                cairo_surface_destroy(picture);
            }
            s.EndDialog(IDCANCEL);
            return true;
        });
        EXPECT_EQ(wz::RunSheet(sheet, std::move(steps), std::chrono::seconds(110)), IDCANCEL);
        EXPECT_TRUE(seen) << "the web area's middle shows " << OnScreen::Hex(middle) << ", not "
                          << OnScreen::Hex(c.colour);
        CZuvoWizardFinishPage::SetReportWaitMs(16000);
        setupwizard::CloseLog();
    }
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

// Where a user clicks on the sheet, in the sheet window's own pixels (its
// X window's): the welcome page's acceptance box, Next, and once the
// installation has run, the disclaimer's "I Agree" and Finish. Read from a
// sheet of the same templates made here (the program's own lays them out
// the same way), with the buttons placed as the installing page places them.
struct SheetSpots {
    POINT accept{}, next{}, agree{}, finish{};
};

POINT CentreIn(HWND sheet, HWND item) {
    RECT outer{}, inner{};
    ::GetWindowRect(sheet, &outer);
    ::GetWindowRect(item, &inner);
    return POINT{(inner.left + inner.right) / 2 - outer.left, (inner.top + inner.bottom) / 2 - outer.top};
}

bool MeasureSheet(SheetSpots& spots) {
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/t1 /o");
    CZuvoWizard sheet;
    sheet.SetNoOffer(true);
    bool measured = false;
    std::vector<wz::SheetStep> steps;
    steps.push_back([&](CZuvoWizard& s) {
        // Once the buttons are laid out (the divider then hidden).
        if (wz::ActivePage(s) != 1 || wz::ItemVisible(s.m_hWnd, ID_WIZDIVIDER)) return false;
        spots.accept = CentreIn(s.m_hWnd, ::GetDlgItem(s.WelcomePage().m_hWnd, IDC_1006));
        spots.next = CentreIn(s.m_hWnd, ::GetDlgItem(s.m_hWnd, ID_WIZNEXT));
        s.PlaceFinishButton();
        measured = s.CreateDisclaimerButtons();
        spots.agree = CentreIn(s.m_hWnd, ::GetDlgItem(s.m_hWnd, CZuvoWizard::kAgreeId));
        spots.finish = CentreIn(s.m_hWnd, ::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
        s.EndDialog(IDCANCEL);
        return true;
    });
    const bool ended = wz::RunSheet(sheet, std::move(steps)) == IDCANCEL;
    setupwizard::CloseLog();
    // Its window leaves the display in the display thread's own time: gone
    // before the program's sheet is looked for by the same name.
    bool gone = false;
    for (int i = 0; i < 1200 && !gone; ++i) {
        gone = OnScreen::Tool({"xdotool", "search", "--onlyvisible", "--name", "^Zuvo Installation$"}).empty();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ended && measured && gone;
}

// A real click at `spot` of the X window `window`, wherever the window
// manager has put it; false when the window is not there.
bool ClickOn(const std::string& window, POINT spot) {
    int x = -1, y = -1;
    const std::string shell = OnScreen::Tool({"xdotool", "getwindowgeometry", "--shell", window});
    for (size_t at = 0; at < shell.size();) {
        const size_t end = shell.find('\n', at);
        const std::string line = shell.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        at = end == std::string::npos ? shell.size() : end + 1;
    }
    if (x < 0 || y < 0) return false;
    zuvo::test::ClickAt(x + spot.x, y + spot.y);
    return true;
}

// Whether the web fixture got the page hit "left>entered" (as PageHits
// writes it, the box bits aside) within `timeoutMs`.
bool HitCame(const zuvo::test::EngineScenario& scenario, const std::string& move, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& hit : wz::PageHits(scenario))
            if (hit.rfind(move + ":", 0) == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits until the web fixture has had `count` requests for targets that
// contain `part` (at most two minutes).
bool RequestsCame(const zuvo::test::EngineScenario& scenario, const std::string& part, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        size_t seen = 0;
        for (const auto& request : scenario.WebRequests()) seen += request.target.find(part) != std::string::npos;
        if (seen >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Clicks `spot` until `came` holds (each click waits for it at most the
// milliseconds it is given): a button that is not yet enabled (a page
// still loading, the installation still running) takes the click as
// nothing. Each click waits five seconds; a click repeated after one that
// worked (its sign later still) meets the next page's own button or no
// control at all, and the hits show every page.
bool ClickUntil(const std::string& window, POINT spot, const std::function<bool(int timeoutMs)>& came) {
    for (int tries = 0; tries < 60; ++tries) {
        if (!ClickOn(window, spot)) {
            ADD_FAILURE() << "the window " << window << " is gone";
            return false;
        }
        if (came(5000)) return true;
    }
    return false;
}

bool ClickUntilHit(const zuvo::test::EngineScenario& scenario, const std::string& window, POINT spot,
                   const std::string& move) {
    return ClickUntil(window, spot, [&](int timeoutMs) { return HitCame(scenario, move, timeoutMs); });
}

// Waits until no process runs any of the programs or scripts `paths` (at
// most two minutes). What the wizard started was running
// before the wizard ended (a start returns once the program runs), so
// once the wizard has ended and none of them runs, their files are whole.
bool NoneRuns(const std::vector<std::string>& paths) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        bool running = false;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            // A script names its file in its command line; a program may
            // be given another name there (a Windows path), its image not.
            std::ifstream in(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string image = std::filesystem::read_symlink(entry.path() / "exe", ec).string();
            for (const std::string& path : paths)
                running = running || line.find(path) != std::string::npos || image == path;
        }
        if (!running) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Ends every process started as `program` (its first argument; the
// program is a link to the build's wizard, so its image names the build's).
void EndWizardsOf(const std::string& program) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string first;
        std::getline(in, first, '\0');
        if (first != program) continue;
        const int pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0) kill(pid, SIGKILL);
    }
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ProgramCase {
    const char* name;
    const char* package;  // ZUVO_FAKE_PACKAGE
    bool execute;         // the offer runs the partner's pre-installer rather than the opener
    int exitCode;
    std::vector<std::string> hits;
    bool installed;  // the disclaimer, the report page, the desktop and the offer follow
};

// The program run as a user runs it, every page on the display: the
// acceptance box and Next, the full installation, the partner's offer page
// once the real web host has drawn it (its box left ticked), the package
// run, then the disclaimer's "I Agree", the report page and Finish, after
// which the desktop program starts and the offer's download address goes
// to the opener (or, for an offer to run, to the partner's pre-installer
// beside the wizard, with the offer's command line); or the package's
// failure, whose Finish ends the program with 6 and runs no offer. The
// page hits are the wait points.
TEST(WizardProgramX11, EveryPageByRealClicksAndFinishHandsTheOfferToTheOpener) {
    if (!std::getenv("ZUVO_WITH_DISPLAY")) GTEST_SKIP() << "window tests on a display run under scripts/with-display";
    const ProgramCase cases[] = {
        {"installed", "3 0 0", false, 0, {"1>2:000", "2>4:111", "4>5:100", "12>0:000", "15>0:000"}, true},
        {"installed, an offer to run",
         "3 0 0",
         true,
         0,
         {"1>2:000", "2>4:111", "4>5:100", "12>0:000", "15>0:000"},
         true},
        {"the package failed", "3 0 3", false, 6, {"1>2:000", "2>4:111", "4>5:100"}, false},
    };
    SheetSpots spots;
    bool measured = false;
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        wz::WizardWorld world;
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.UseFakePackage());
        const zuvo::test::EngineScenario& scenario = world.Scenario();
        std::string offerPage = wz::kOfferPage;
        if (c.execute) {
            const std::string browser = "<ZuvoOfferAction>OpenBrowser</ZuvoOfferAction>";
            offerPage.replace(offerPage.find(browser), browser.size(),
                              "<ZuvoOfferAction>Execute</ZuvoOfferAction>"
                              "<ZuvoOfferCommandLine>/quiet /lang=en</ZuvoOfferCommandLine>");
        }
        std::ofstream(scenario.WebFilesFolder() + "/offer.html") << offerPage;
        // The partner's pre-installer beside the wizard, signed as the build
        // signs it, recording its arguments.
        const std::string preInstaller = world.Programs() + "/OfferPreInstaller";
        for (const char* suffix : {"", ".sig"})
            std::filesystem::copy_file(std::string(ZUVO_BUILD_BIN "/OfferPreInstaller") + suffix,
                                       preInstaller + suffix);
        const std::string offerArgs = world.Work() + "/offer-args.txt";
        std::ofstream(scenario.WebFilesFolder() + "/ctlClient") << wz::kReportPage;
        ASSERT_TRUE(wz::SetUserString(u"Software\\Telvora\\Zuvo", u"Debug Offer URL", WebHostBase() + u"/offer.html"));
        const std::string opened = world.Work() + "/opened.txt";
        const std::string opener = world.Work() + "/opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        // The desktop program the package places, a stand-in that tells
        // where it was started from.
        const std::string launched = world.Work() + "/launched.txt";
        const std::string desktop = world.Work() + "/standin/zuvo";
        std::filesystem::create_directories(world.Work() + "/standin");
        std::ofstream(desktop) << "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" << launched << "'\n";
        std::filesystem::permissions(desktop, std::filesystem::perms::owner_all);
        if (!measured) {
            wz::EnterWorkFolder(scenario.Root());
            ASSERT_TRUE(MeasureSheet(spots));
            measured = true;
        }

        wz::WizardRun run;
        std::atomic<bool> ended{false};
        std::thread program([&] {
            run = world.Wizard(
                "SetupWizard.exe", {"/h", "/t1", "/o1"},
                {"ZUVO_UI_BACKEND=x11", "ZUVO_URL_OPENER=" + opener, std::string("ZUVO_FAKE_PACKAGE=") + c.package,
                 "ZUVO_FAKE_PACKAGE_UTILS=" ZUVO_BUILD_BIN "/libUtils.so", "ZUVO_FAKE_PACKAGE_FILES=" + desktop,
                 "ZUVO_OFFER_ARGS=" + offerArgs});
            ended = true;
        });
        const std::string sheet = WindowNamed("Zuvo Installation");
        EXPECT_FALSE(sheet.empty()) << "the sheet never showed";
        if (!sheet.empty()) {
            OnScreen::Tool({"xdotool", "windowactivate", "--sync", sheet});
            EXPECT_TRUE(ClickOn(sheet, spots.accept));
            EXPECT_TRUE(ClickUntilHit(scenario, sheet, spots.next, "1>2")) << "the welcome page stayed";
            EXPECT_TRUE(ClickUntilHit(scenario, sheet, spots.next, "2>4")) << "the options page stayed";
            // The offer's text was fetched before the sheet showed; the page
            // itself is the browser control's request.
            EXPECT_TRUE(RequestsCame(scenario, "/offer.html", 2)) << "the offer page was never asked for";
            EXPECT_TRUE(ClickUntilHit(scenario, sheet, spots.next, "4>5")) << "the offer page stayed";
            if (c.installed) {
                EXPECT_TRUE(ClickUntilHit(scenario, sheet, spots.agree, "12>0")) << "the disclaimer was not answered";
                EXPECT_TRUE(RequestsCame(scenario, "/ctlClient/", 1)) << "the report page was never asked for";
                EXPECT_TRUE(ClickUntilHit(scenario, sheet, spots.finish, "15>0")) << "Finish did not end the sheet";
            } else {
                // The failure's Finish, in the same corner, once the run has
                // told its end.
                EXPECT_TRUE(RequestsCame(scenario, "sid=508&", 1)) << "the failed run was not told";
                EXPECT_TRUE(ClickUntil(sheet, spots.finish, [&](int timeoutMs) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
                    while (!ended && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return ended.load();
                })) << "Finish did not end the program";
            }
        }
        // A walk that failed leaves the wizard on a page nobody clicks
        // any more: end it, so the test fails instead of waiting for it.
        if (HasFailure() && !ended) EndWizardsOf(world.Programs() + "/SetupWizard.exe");
        program.join();
        std::string log;
        for (const std::string& line : world.Log()) log += line + "\n";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << log;
        EXPECT_EQ(wz::PageHits(scenario), c.hits);
        EXPECT_EQ(wz::AppValue(true, u"ConfirmationNotRequired"), c.installed ? "1" : "(none)");
        EXPECT_EQ(std::filesystem::exists(world.Destination() + "/file3.txt"), c.installed);
        // Finish starts the desktop program ("Launch Zuvo now" left ticked)
        // and, as the program ends, the opener or the pre-installer.
        EXPECT_TRUE(NoneRuns({opener, world.Destination() + "/zuvo", preInstaller}));
        EXPECT_EQ(FileText(launched), c.installed ? world.Destination() + "/zuvo\n" : "");
        EXPECT_EQ(FileText(opened), c.installed && !c.execute ? "http://partner.example/get\n" : "");
        EXPECT_EQ(FileText(offerArgs),
                  c.installed && c.execute ? "/dl=http://partner.example/get\n/cl=/quiet /lang=en\n" : "")
            << log;
    }
}

}  // namespace wizard_x11_test
