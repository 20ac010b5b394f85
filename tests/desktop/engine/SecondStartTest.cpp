// Two real desktop programs against Warden: how the first one's window
// starts (hidden or shown) and what a second start does to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "CProperty.h"
#include "CSendHit.h"
#include "CSharedMem.h"
#include "CZuvoApp.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineScenario.h"
#include "HttpFixture.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "ScopedEnv.h"
#include "platform/Paths.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace desktop_second_start_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;
using zuvo::test::ZuvoProgram;

// A failed conversion marks the test as failed but does not stop it, since an ASSERT cannot be
// used in a function that returns a value; the caller then goes on with whatever the call left in
// the string.
std::string HostOf(const char16_t* windows) {
    std::string host;
    EXPECT_TRUE(zuvo::fs::ToHostPath(windows, host));
    return host;
}

// Ends the program as the system ends a session.
int EndProgram(ZuvoProgram& program) {
    // SIGTERM can be handled, so the callers expect 0 here: the program has to shut down by
    // itself. The SIGKILL further down yields -1 instead.
    program.Kill(SIGTERM);
    return program.Wait(std::chrono::seconds(60));
}

TEST(DesktopSecondStart, SyncHidesTheRunningWindowAndAPlainStartBringsItBack) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    if (!scenario.RunBody()) return;
    // Constructed ahead of the ASSERTs, which return from the test on failure, so that it is
    // destroyed on those paths too.
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());

    // Without -BringToFocus the window would start hidden, and the -sync step would have nothing
    // to hide.
    ZuvoProgram first({"-BringToFocus"}, {"ZUVO_UI_BACKEND=headless"});
    const HWND window = zuvo::test::PublishedMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Eventually([&] { return IsWindowVisible(window) != FALSE; }));
    {
        SCOPED_TRACE("-sync: the synchronisation notice and a close, which only hides the window");
        ZuvoProgram second({"-sync"}, {"ZUVO_UI_BACKEND=headless"});
        EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(Eventually([&] { return IsWindowVisible(window) == FALSE; }));
        // Invisible alone could also mean destroyed; the handle must still name a window.
        EXPECT_TRUE(IsWindow(window));
        // A zero timeout only polls: -2 is the answer for a program that is still running.
        EXPECT_EQ(first.Wait(std::chrono::milliseconds(0)), -2);
    }
    {
        SCOPED_TRACE("a plain second start brings the running window to the front and reports it");
        // The statistics page on the web fixture; this run may send hits.
        zuvo::test::HttpFixture web;
        // Set before the third program starts, because a process gets its environment at its
        // start; the first one, already running, is not reached by it.
        zuvo::test::ScopedEnv webHost("ZUVO_HOST_WEB", web.Host() + ":" + std::to_string(web.Port()));
        CMachineProperty(CSendHit::REG_SEND_TRACK_HITS_UI, DWORD{1}, true, NRegEntries::APP_PROP_PATH);
        ZuvoProgram third({}, {"ZUVO_UI_BACKEND=headless"});
        EXPECT_EQ(third.Wait(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(Eventually([&] { return IsWindowVisible(window) != FALSE; }));
        bool alreadyRunning = false;
        // Polled, as the hit may be recorded later than the exit seen above. The "&" closes the
        // number, so "sid=5201&" would not match.
        EXPECT_TRUE(Eventually([&] {
            for (const auto& request : web.Requests())
                alreadyRunning = alreadyRunning || request.target.find("sid=520&") != std::string::npos;
            return alreadyRunning;
        }));
        for (const auto& request : web.Requests()) std::fprintf(stderr, "  hit: %s\n", request.target.c_str());
    }
    EXPECT_EQ(EndProgram(first), 0);
}

TEST(DesktopSecondStart, TheWindowStartsHiddenOrShownAsTheSettingsAndTheCommandLineSay) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    if (!scenario.RunBody()) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    struct Case {
        const char* name;
        // The two DWORDs are stored as settings before the start; args go on the command line, and
        // shown is the visibility expected.
        DWORD silent;
        DWORD bringToFocus;
        std::vector<std::string> args;
        bool shown;
    };
    const Case cases[] = {
        {"nothing asks for it: hidden", 0, 0, {}, false},
        {"BringToFocus on the command line: shown", 0, 0, {"-BringToFocus"}, true},
        {"\"Bring to focus\" set: shown", 0, 1, {}, true},
        {"\"Silent Invocation\" wins over BringToFocus: hidden", 1, 1, {"-BringToFocus"}, false},
    };
    CProperty silent(u"Silent Invocation", NRegEntries::APP_PROP_PATH);
    CProperty bringToFocus(u"Bring to focus", NRegEntries::APP_PROP_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written in each round, before the start, so no case inherits a value
        // from the one before. The silent value is 1 only in the fourth case, so only there does
        // the later check for 0 prove that the program cleared it.
        silent.Set(c.silent);
        bringToFocus.Set(c.bringToFocus);
        std::vector<std::string> args = c.args;
        ZuvoProgram program(args, {"ZUVO_UI_BACKEND=headless"});
        const HWND window = zuvo::test::PublishedMainWindow();
        // The message is evaluated only on failure: -2 tells of a program that runs without having
        // published a window, another value of one that has ended.
        ASSERT_NE(window, nullptr) << "program: " << program.Wait(std::chrono::milliseconds(0));
        EXPECT_EQ(IsWindowVisible(window) != FALSE, c.shown);
        // A silent start is a one-shot request.
        EXPECT_EQ(static_cast<DWORD>(CProperty(u"Silent Invocation", NRegEntries::APP_PROP_PATH)), 0u);
        EXPECT_EQ(EndProgram(program), 0);
        // The next start must not find this one's window.
        CSharedMem shared;
        // Cleared only after the program has ended, so it cannot write its handle again. If the
        // memory cannot be opened, there is nothing to clear.
        if (shared.Open(CZuvoApp::APP_CLASS_NAME, 4, false)) std::memset(shared.Mem(), 0, 4);
    }
}

TEST(DesktopSecondStart, AKilledRunLeavesItsMarkerAndTheNextStartKeepsItsLogsAsCrashLogs) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    if (!scenario.RunBody()) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    CProperty marker(u"Crash Magic Number", NRegEntries::APP_PROP_PATH);
    const std::string logs = HostOf(NFileOpers::GetFullPath(u"LogFiles"));
    {
        ZuvoProgram killed({}, {"ZUVO_UI_BACKEND=headless"});
        ASSERT_NE(zuvo::test::PublishedMainWindow(), nullptr);
        // Checked while the program runs, so that the same value after the kill is known to be
        // what this run left.
        EXPECT_EQ(static_cast<DWORD>(marker), CZuvoApp::CRASH_MAGIC);
        // SIGKILL cannot be caught, so no shutdown code runs that could remove the marker.
        killed.Kill(SIGKILL);
        EXPECT_EQ(killed.Wait(std::chrono::seconds(60)), -1);
        EXPECT_EQ(static_cast<DWORD>(marker), CZuvoApp::CRASH_MAGIC);
        // The crash log expected below is to come from this log, so the test stops here if the
        // killed run wrote none.
        ASSERT_TRUE(std::filesystem::exists(logs + "/ClientZuvoLog.dat"));
        CSharedMem shared;
        if (shared.Open(CZuvoApp::APP_CLASS_NAME, 4, false)) std::memset(shared.Mem(), 0, 4);
    }
    // The root's owner may consume the one-shot permission for hits.
    CMachineProperty hits(u"Send Track Hits UI", NRegEntries::APP_PROP_PATH);
    // Set before the start, so that the fall to 0 awaited below shows that the permission was used
    // up.
    hits.Set(1);
    ZuvoProgram next({}, {"ZUVO_UI_BACKEND=headless"});
    ASSERT_NE(zuvo::test::PublishedMainWindow(), nullptr);
    // Not polled: the logs must have been kept by the time the new window is published.
    EXPECT_TRUE(std::filesystem::exists(logs + "/ClientCrashLog.dat"));
    // The new run carries the marker too, so a kill at this point would again be noticed by the
    // start after it.
    EXPECT_EQ(static_cast<DWORD>(marker), CZuvoApp::CRASH_MAGIC);
    EXPECT_TRUE(Eventually([&] { return static_cast<DWORD>(hits) == 0; }));
    EXPECT_EQ(EndProgram(next), 0);
}

}  // namespace desktop_second_start_test
