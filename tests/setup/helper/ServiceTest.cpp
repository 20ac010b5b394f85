// Starting and stopping "Warden" for the script, with the tests' service
// program registered under that name in the test's machine root.
#include <signal.h>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "SetupChildren.h"
#include "WardenServiceState.h"
#include "platform/Services.h"

namespace zuvo::test {
namespace {

class WardenService : public HelperLibraryTest {
protected:
    void Register(const std::string& mode) {
        const std::string binary = std::string("\"") + ZUVO_TEST_SERVICE + "\" --log \"" + ControlLog().string() +
                                   "\" --mode " + mode;
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr);
        SC_HANDLE service = CreateServiceW(
            manager, u"Warden", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
            SERVICE_ERROR_NORMAL, zuvo::text::FromUtf8(binary).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(service, nullptr) << GetLastError();
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }
    // The controls the service heard, one number a line.
    std::filesystem::path ControlLog() const { return m_work / "controls.log"; }
    std::string Controls() const {
        std::ifstream in(ControlLog());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void StartAndWaitRunning() {
        EXPECT_EQ(CallInt("StartZuvoService"), 1);
        ASSERT_TRUE(PollUntil([] { return WardenState() == SERVICE_RUNNING; }));
    }
    // StopZuvoService in a second process that runs twenty times faster
    // (its minute passes in three seconds), logging into the same file.
    int StopInFasterProcess() {
        ChildProcess child("setup_stop_service", {ZUVO_HELPER_LIBRARY}, {"ZUVO_TIME_SCALE=20"});
        return child.Wait();
    }
    void TearDown() override {
        // A service that ignored its stop is ended with its process.
        if (DWORD pid = WardenStatus().dwProcessId) kill(static_cast<pid_t>(pid), SIGKILL);
        HelperLibraryTest::TearDown();
    }
};

TEST_F(WardenService, StartRunsTheServiceAndStopStopsIt) {
    const auto log = MakeWizardLog();
    Register("normal");
    StartAndWaitRunning();
    EXPECT_EQ(CallInt("StopZuvoService"), 1);
    EXPECT_EQ(WardenState(), SERVICE_STOPPED);
    EXPECT_EQ(Controls(), "1\n");
    // Stopped already: nothing is sent.
    EXPECT_EQ(CallInt("StopZuvoService"), 1);
    EXPECT_EQ(Controls(), "1\n");
    const std::vector<std::string> expected = {"Service [Warden] stopped successfully", "Service is already stopped"};
    EXPECT_EQ(LogLines(log), expected);
}

TEST_F(WardenService, AStopUnderWayIsWaitedForByTheWaitHint) {
    const auto log = MakeWizardLog();
    Register("slow-stop");
    StartAndWaitRunning();
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_STOP | SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    ASSERT_TRUE(PollUntil([] { return WardenState() == SERVICE_STOP_PENDING; }));
    // The service stops once the export has seen it pending.
    std::thread release([&] {
        PollUntil([&] { return HasLine(log, "Service stop pending ..."); });
        std::ofstream(ControlLog().string() + ".release").flush();
    });
    EXPECT_EQ(StopInFasterProcess(), 1);
    release.join();
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "Service stop pending ...");
    EXPECT_EQ(lines.back(), "Service stopped successfully");
    // Sent once, by the test: the export only waited.
    EXPECT_EQ(Controls(), "1\n");
}

TEST_F(WardenService, AServiceThatNeverStopsEndsTheWaitAfterAMinute) {
    const auto log = MakeWizardLog();
    Register("ignore-stop");
    StartAndWaitRunning();
    EXPECT_EQ(StopInFasterProcess(), 0);
    EXPECT_EQ(LogLines(log), std::vector<std::string>{"Wait timed out"});
    EXPECT_EQ(WardenState(), SERVICE_RUNNING);
}

TEST_F(WardenService, WithoutTheServiceEachExportLogsTheRefusal) {
    const auto log = MakeWizardLog();
    EXPECT_EQ(CallInt("StartZuvoService"), 0);
    EXPECT_EQ(CallInt("StopZuvoService"), 0);
    const std::vector<std::string> expected = {"OpenService failed (1060)", "OpenService failed (1060)"};
    EXPECT_EQ(LogLines(log), expected);
}

}  // namespace
}  // namespace zuvo::test

// Loads the plug-in from its path and returns what StopZuvoService returns.
ZUVO_CHILD_ROLE(setup_stop_service) {
    if (args.empty()) return 2;
    const std::u16string path = zuvo::text::Widen(args[0]);
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library) return 2;
    auto stop = reinterpret_cast<HelperIntFn>(GetProcAddress(library, "StopZuvoService"));
    return stop ? stop() : 2;
}
