// The machine's start: the automatic program services that read stopped are
// started in table order, once per host start when asked, and nothing else
// of the table is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "ScopedEnv.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using zuvo::text::FromUtf8;

class AutomaticStart : public zuvo::test::MachineRootTest {
protected:
    void TearDown() override {
        for (const char16_t* name : {u"AutoA", u"AutoB", u"Manual", u"Broken"}) Stop(name);
    }

    // The test service (or a program that does not exist) as a table entry.
    void Install(const std::u16string& name, DWORD start, bool missingProgram = false) {
        const std::string program = missingProgram ? m_root.Path() + "/no-such-program" : ZUVO_TEST_SERVICE;
        const std::string bin = "\"" + program + "\" --log \"" + m_root.Path() + "/controls.log\" --mode normal";
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(scm, nullptr);
        SC_HANDLE svc = CreateServiceW(scm, name.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, start,
                                       SERVICE_ERROR_NORMAL, FromUtf8(bin).c_str(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
        ASSERT_NE(svc, nullptr) << GetLastError();
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }

    static DWORD State(const std::u16string& name) {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS);
        SERVICE_STATUS st{};
        const DWORD state = svc && QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
        if (svc) CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return state;
    }

    static bool WaitForState(const std::u16string& name, DWORD want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (State(name) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return State(name) == want;
    }

    static void Stop(const std::u16string& name) {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS);
        SERVICE_STATUS st{};
        if (svc && State(name) != SERVICE_STOPPED && WaitForState(name, SERVICE_RUNNING) &&
            ControlService(svc, SERVICE_CONTROL_STOP, &st))
            WaitForState(name, SERVICE_STOPPED);
        if (svc) CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }

    std::string BootIdFile() const { return m_root.Path() + "/services/boot-id"; }

    using Started = std::vector<std::pair<std::u16string, DWORD>>;
};

TEST_F(AutomaticStart, StartsTheStoppedAutomaticProgramServicesInTableOrderAndNothingElse) {
    Install(u"AutoA", SERVICE_AUTO_START);
    Install(u"Manual", SERVICE_DEMAND_START);
    Install(u"AutoB", SERVICE_AUTO_START);
    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"SimAuto", nullptr, SERVICE_AUTO_START, 0, nullptr));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"SimAuto", SERVICE_STOPPED));
    // A running automatic service is not started twice (nor reported).
    {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, u"AutoB", SERVICE_ALL_ACCESS);
        ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }
    ASSERT_TRUE(WaitForState(u"AutoB", SERVICE_RUNNING));

    zuvo::services::AutomaticStartReport report;
    ASSERT_TRUE(zuvo::services::StartAutomaticServices(false, &report)) << GetLastError();
    EXPECT_FALSE(report.alreadyDone);
    EXPECT_EQ(report.services, (Started{{u"AutoA", ERROR_SUCCESS}}));
    EXPECT_TRUE(WaitForState(u"AutoA", SERVICE_RUNNING));
    EXPECT_EQ(State(u"Manual"), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(State(u"SimAuto"), static_cast<DWORD>(SERVICE_STOPPED));
    // Without once-per-boot nothing is kept: the host's start is not recorded.
    EXPECT_FALSE(std::filesystem::exists(BootIdFile()));
}

// Once per host start: a service its owner stopped stays stopped until the
// boot id changes; a failed start is reported and the others still start.
TEST_F(AutomaticStart, OncePerBootActsOnceForEachHostStart) {
    Install(u"AutoA", SERVICE_AUTO_START);
    Install(u"Broken", SERVICE_AUTO_START, true);
    struct Step {
        const char* bootId;
        bool stopFirst;  // the owner stops AutoA before the call
        bool alreadyDone;
        Started started;
    } steps[] = {
        {"boot-one", false, false, {{u"AutoA", ERROR_SUCCESS}, {u"Broken", ERROR_FILE_NOT_FOUND}}},
        {"boot-one", true, true, {}},
        {"boot-one", false, true, {}},
        {"boot-two", false, false, {{u"AutoA", ERROR_SUCCESS}, {u"Broken", ERROR_FILE_NOT_FOUND}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.bootId) + (step.stopFirst ? " after a stop" : ""));
        zuvo::test::ScopedEnv boot("ZUVO_BOOT_ID", step.bootId);
        if (step.stopFirst) Stop(u"AutoA");
        zuvo::services::AutomaticStartReport report;
        ASSERT_TRUE(zuvo::services::StartAutomaticServices(true, &report)) << GetLastError();
        EXPECT_EQ(report.alreadyDone, step.alreadyDone);
        EXPECT_EQ(report.services, step.started);
        EXPECT_TRUE(WaitForState(u"AutoA", step.alreadyDone ? SERVICE_STOPPED : SERVICE_RUNNING));
        std::ifstream kept(BootIdFile());
        std::string id;
        std::getline(kept, id);
        EXPECT_EQ(id, step.bootId);
    }
    struct stat st {};
    ASSERT_EQ(lstat(BootIdFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AutomaticStart, ABootIdFileThatIsALinkIsRefusedAndNothingStarts) {
    Install(u"AutoA", SERVICE_AUTO_START);
    const std::string elsewhere = m_root.Path() + "/elsewhere";
    std::ofstream(elsewhere) << "precious\n";
    ASSERT_FALSE(zuvo::services::ProgramServicesFolder(true).empty());
    ASSERT_EQ(symlink(elsewhere.c_str(), BootIdFile().c_str()), 0);
    zuvo::test::ScopedEnv boot("ZUVO_BOOT_ID", "boot-one");
    zuvo::services::AutomaticStartReport report;
    EXPECT_FALSE(zuvo::services::StartAutomaticServices(true, &report));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(report.services.empty());
    EXPECT_EQ(State(u"AutoA"), static_cast<DWORD>(SERVICE_STOPPED));
    std::ifstream in(elsewhere);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
}

// The tool: one line per service, 1 when a start failed, 2 for bad usage.
TEST_F(AutomaticStart, ToolBootPrintsOneLinePerServiceAndTellsAFailedStartByItsExitCode) {
    Install(u"AutoA", SERVICE_AUTO_START);
    zuvo::test::ScopedEnv boot("ZUVO_BOOT_ID", "boot-one");
    struct Case {
        std::vector<std::string> args;
        bool breakFirst;  // a second automatic service whose program is missing
        int exitCode;
        std::string output;
    } cases[] = {
        {{"boot", "--once"}, false, 0, "AutoA\tstarted\n"},
        {{"boot", "--once"}, false, 0, "the automatic services were started once since the host started\n"},
        {{"boot"}, true, 1, "Broken\tnot started: the service's program was not found (error 2)\n"},
        {{"boot", "--twice"}, false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        if (c.breakFirst) Install(u"Broken", SERVICE_AUTO_START, true);
        std::vector<std::string> args{ZUVO_SC_TOOL};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const zuvo::test::ProgramResult r = zuvo::test::RunProgram(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        if (!c.output.empty()) {
            EXPECT_EQ(r.output, c.output);
        }
    }
    EXPECT_EQ(State(u"AutoA"), static_cast<DWORD>(SERVICE_RUNNING));
}

}  // namespace
